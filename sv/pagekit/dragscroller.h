#pragma once

#include <QPoint>
#include <Qt>

class QMouseEvent;

// What a drag scrolls.
class DragScrollable
{
public:
    virtual ~DragScrollable() = default;
    virtual void scrollBy(const QPoint &delta) = 0;
};

// Tracks a drag with one mouse button and scrolls its target so the content follows
// the mouse. It marks the events it uses accepted and never clears the mark.
class DragScroller
{
public:
    DragScroller(DragScrollable *target, Qt::MouseButton button) : m_target(target), m_button(button) {}

    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    bool isDragging() const { return m_dragging; }

private:
    DragScrollable *m_target;
    Qt::MouseButton m_button;
    bool m_dragging = false;
    QPoint m_last;
};
