/*
 * Keeps one text for all its editors: createEditor wires each line edit to the two private slots,
 * which hold the latest text and pass it on.
 */
#pragma once

#include <QItemDelegate>
#include <QPointer>

class QTreeView;

// Edits a column's text in a line edit of bounded length; reports the text once
// editing ends.
class LineEditDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    LineEditDelegate(QTreeView *view, int maxLength);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void onTextChanged(const QString &text);

private slots:
    void textChanged(const QString &text);
    void editingFinished();

private:
    // Becomes null when the view is destroyed; createEditor then uses the parent it is given.
    QPointer<QTreeView> m_view;
    int m_maxLength;
    // The text last seen by textChanged, and what editingFinished emits.
    QString m_text;
};
