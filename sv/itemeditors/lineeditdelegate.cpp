/*
 * Gives the view a length-limited line edit for a cell, loads it from the model and writes its
 * text back. While the editor is open, textChanged copies each edit into m_text; when editing
 * ends, editingFinished emits that copy, separately from the model write in setModelData. The
 * delegate holds a single m_text, shared by its editors.
 */
#include "lineeditdelegate.h"

#include <QLineEdit>
#include <QTreeView>

LineEditDelegate::LineEditDelegate(QTreeView *view, int maxLength)
    : QItemDelegate(view), m_view(view), m_maxLength(maxLength)
{
}

QWidget *LineEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(m_view ? m_view->viewport() : parent);
    edit->setMaxLength(m_maxLength);
    edit->installEventFilter(const_cast<LineEditDelegate *>(this));
    // Connected before the view loads the cell, so the text that setEditorData puts in also passes
    // through textChanged when it differs from the empty box.
    connect(edit, &QLineEdit::textChanged, this, &LineEditDelegate::textChanged);
    connect(edit, &QLineEdit::editingFinished, this, &LineEditDelegate::editingFinished);
    return edit;
}

void LineEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A cell text longer than the limit is cut by setText, and the cut text is what a commit
    // writes.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::DisplayRole).toString());
}

void LineEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void LineEditDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void LineEditDelegate::textChanged(const QString &text)
{
    if (text != m_text)
        m_text = text;
}

void LineEditDelegate::editingFinished()
{
    // A line edit ends its editing on Return and again when it loses the focus: each
    // editor reports its text once.
    if (auto *edit = qobject_cast<QLineEdit *>(sender()))
        disconnect(edit, &QLineEdit::editingFinished, this, &LineEditDelegate::editingFinished);
    emit onTextChanged(m_text);
}
