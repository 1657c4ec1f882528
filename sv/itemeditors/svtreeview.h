#pragma once

#include <QTreeView>

// The tree view of the configuration and analysis tables: one cell selected at a
// time, alternating rows, Tab and Backtab walking across the cells of a row, and the
// children of an expanded item scrolled into view.
class SvTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit SvTreeView(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void expanded(const QModelIndex &index);
};
