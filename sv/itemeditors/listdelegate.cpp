/*
 * Offers the delegate's texts in a combo box and writes the chosen one to the cell. updateList,
 * addItem and removeItem change m_items, which createEditor copies into each new box, so an open
 * editor keeps the entries it started with.
 */
#include "listdelegate.h"

#include <QComboBox>

QWidget *ListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_items);
    // Connected after addItems, which makes the first entry current: that is no choice to report.
    connect(box, &QComboBox::currentTextChanged, this, &ListDelegate::currentIndexChanged);
    return box;
}

void ListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const QSignalBlocker quiet(box);
    // Relies on the box's entries standing in the order of m_items; a text outside the list gives
    // -1, no current entry.
    box->setCurrentIndex(m_items.indexOf(index.data(Qt::DisplayRole).toString()));
}

void ListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

void ListDelegate::updateList(const QStringList &items)
{
    m_items = items;
    m_items.sort(Qt::CaseSensitive);
}

void ListDelegate::addItem(const QString &item)
{
    if (m_items.contains(item, Qt::CaseSensitive))
        return;
    m_items.append(item);
    m_items.sort(Qt::CaseSensitive);
}

void ListDelegate::removeItem(const QString &item)
{
    m_items.removeOne(item);
}

void ListDelegate::currentIndexChanged(const QString &value)
{
    emit valueChanged(value);
}
