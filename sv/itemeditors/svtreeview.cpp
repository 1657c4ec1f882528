/*
 * Selects single cells and changes two behaviours of the tree: expanding an item scrolls through
 * its children, and Tab or Backtab moves the current cell sideways.
 */
#include "svtreeview.h"

#include <QKeyEvent>

SvTreeView::SvTreeView(QWidget *parent) : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setTabKeyNavigation(true);
    // The slot of the same name hides the signal, hence the qualified QTreeView::expanded.
    connect(this, &QTreeView::expanded, this, &SvTreeView::expanded);
}

void SvTreeView::expanded(const QModelIndex &index)
{
    // The row count is read each time: scrolling may let a lazy model fetch more.
    for (int row = 0; model() && row < model()->rowCount(index); ++row)
        scrollTo(model()->index(row, 0, index), QAbstractItemView::EnsureVisible);
    // Comes last, so that the expanded item itself stays visible when its children do not all fit.
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void SvTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        const CursorAction move = event->key() == Qt::Key_Tab ? MoveRight : MoveLeft;
        const QModelIndex next = moveCursor(move, Qt::NoModifier);
        if (next.isValid())
            setCurrentIndex(next);
        // Accepted even when there is no next cell, so that Tab does not take the focus out of the
        // view.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
