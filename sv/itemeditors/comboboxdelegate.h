#pragma once

#include <QItemDelegate>
#include <QStringList>

// Edits a column by choosing from a list (and, when editable, by typing); reports
// every choice and every typed change.
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    ComboBoxDelegate(QObject *parent, bool defaultFirst, const QString &defaultText, bool sorted, bool editable);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QStringList items() const { return m_items; }
    // Sorted when the delegate sorts; the default text first when it keeps one.
    void setItems(const QStringList &items);
    void renameItem(const QString &oldText, const QString &newText);
    void removeItem(const QString &text);

signals:
    void onValueChanged(const QString &text);

private slots:
    void currentIndexChanged(const QString &text);
    void editTextChanged(const QString &text);

private:
    QStringList m_items;
    bool m_defaultFirst;
    bool m_sorted;
    bool m_editable;
    QString m_defaultText;
};
