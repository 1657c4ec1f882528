/*
 * Edits a cell through a combo box filled from a list of texts and writes the box's text back to
 * the model. createEditor copies the list into each new box, so later changes to it reach only
 * editors opened afterwards. Choices, and typing when the box is editable, are passed on as
 * onValueChanged while the editor is open.
 */
#include "comboboxdelegate.h"

#include <QComboBox>
#include <QSignalBlocker>

ComboBoxDelegate::ComboBoxDelegate(QObject *parent, bool defaultFirst, const QString &defaultText, bool sorted,
                                   bool editable)
    : QItemDelegate(parent), m_defaultFirst(defaultFirst), m_sorted(sorted), m_editable(editable),
      m_defaultText(defaultText)
{
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_items);
    box->setEditable(m_editable);
    if (m_editable)
        box->setValidator(nullptr);
    auto *self = const_cast<ComboBoxDelegate *>(this);
    box->installEventFilter(self);
    // Connected after addItems, which makes the first item current; otherwise that would be
    // reported as a choice.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), self,
            [self, box](int index) { self->currentIndexChanged(box->itemText(index)); });
    if (m_editable)
        connect(box, &QComboBox::editTextChanged, this, &ComboBoxDelegate::editTextChanged);
    return box;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const int found = m_items.indexOf(index.data(Qt::DisplayRole).toString());
    // Opening an editor is no choice.
    const QSignalBlocker quiet(box);
    // A text that is not in the list leaves the box on its first item.
    if (found >= 0)
        box->setCurrentIndex(found);
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        model->setData(index, box->currentText(), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void ComboBoxDelegate::setItems(const QStringList &items)
{
    m_items = items;
    if (m_sorted)
        m_items.sort();
    // Done after sorting so the default stays on top, and removed first so it appears once: b, a
    // with default b becomes b, a again.
    if (m_defaultFirst) {
        m_items.removeAll(m_defaultText);
        m_items.insert(0, m_defaultText);
    }
}

void ComboBoxDelegate::renameItem(const QString &oldText, const QString &newText)
{
    const int found = m_items.indexOf(oldText);
    if (found >= 0)
        m_items[found] = newText;
}

void ComboBoxDelegate::removeItem(const QString &text)
{
    m_items.removeOne(text);
}

void ComboBoxDelegate::currentIndexChanged(const QString &text)
{
    emit onValueChanged(text);
}

void ComboBoxDelegate::editTextChanged(const QString &text)
{
    emit onValueChanged(text);
}
