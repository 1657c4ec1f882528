#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Edits a cell by choosing from a fixed list of texts in a combo box. Every change of
// the open editor's entry is reported at once, before the edit is committed.
class ListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QStringList items() const { return m_items; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void valueChanged(const QString &value);

public slots:
    // The list becomes these texts, sorted.
    virtual void updateList(const QStringList &items);
    // Adds the text unless the list holds it already.
    virtual void addItem(const QString &item);
    virtual void removeItem(const QString &item);

protected slots:
    // The sender is the editor's combo box.
    virtual void currentIndexChanged(const QString &value);

protected:
    QStringList m_items;
};
