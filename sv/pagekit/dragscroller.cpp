/*
 * Turns the presses, moves and releases of one button into scroll steps for the target.
 */
#include "dragscroller.h"

#include <QMouseEvent>

void DragScroller::mousePressed(QMouseEvent *event)
{
    if (event->button() != m_button)
        return;
    m_dragging = true;
    m_last = event->pos();
    event->accept();
}

void DragScroller::mouseMoved(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Old minus new position: a move from x 100 to 110 scrolls by -10, and the content shifts
    // right with the mouse.
    m_target->scrollBy(m_last - event->pos());
    m_last = event->pos();
    event->accept();
}

void DragScroller::mouseReleased(QMouseEvent *event)
{
    if (event->button() != m_button)
        return;
    m_dragging = false;
    event->accept();
}
