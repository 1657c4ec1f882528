/*
 * Shows a scene in a view that can be zoomed, dragged and fitted to the whole drawing. A fit made
 * before the view has its final size is marked in m_fitPending and repeated when the view is
 * shown, gets the focus or is given a scene; zooming or moving the mouse clears the mark. Mouse
 * events pass through the drag scroller first, then the page hooks, and last QGraphicsView.
 */
#include "areawidget.h"

#include "areascene.h"
#include "pagecontroller.h"
#include "svapplication.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

static constexpr qreal zoomStep = 1.25;

AreaWidget::AreaWidget(QWidget *parent) : QGraphicsView(parent), m_dragger(this, Qt::RightButton), m_label(new QLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addStretch();
    // Zoom requests are broadcast: each view built while a controller exists follows them, on
    // hidden pages too.
    if (PageController *ui = SvApplication::controller()) {
        connect(ui, &PageController::zoomAll, this, &AreaWidget::zoomAll);
        connect(ui, &PageController::zoomIn, this, &AreaWidget::zoomIn);
        connect(ui, &PageController::zoomOut, this, &AreaWidget::zoomOut);
    }
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

AreaWidget::~AreaWidget() = default;

QString AreaWidget::drawingNameLabel() const
{
    return m_label->text();
}

// Also null once the area has been destroyed, because the scene holds it in a QPointer.
Area *AreaWidget::sceneArea() const
{
    auto *areaScene = qobject_cast<AreaScene *>(scene());
    return areaScene ? areaScene->area() : nullptr;
}

void AreaWidget::setDrawingName(const QString &name)
{
    // The name is the engineer's file name: shown as text, never as markup.
    m_label->setText(QStringLiteral("<font face=arial color=blue>%1</font>").arg(name.toHtmlEscaped()));
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    // Stays set after the fit above, so the drawing is fitted again once the view is shown or gets
    // its scene.
    m_fitPending = true;
}

void AreaWidget::showScene(QGraphicsScene *scene)
{
    setScene(scene);
    if (scene && m_fitPending)
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void AreaWidget::zoomAll()
{
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    // A hidden page has no size to fit into yet: it fits again when shown.
    if (!isVisible())
        m_fitPending = true;
}

void AreaWidget::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (m_fitPending)
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void AreaWidget::zoomIn()
{
    m_fitPending = false;
    // Multiplies the current transform: two steps in give 1.25 * 1.25 = 1.5625, and two steps out
    // lead back to 1.
    scale(zoomStep, zoomStep);
}

void AreaWidget::zoomOut()
{
    m_fitPending = false;
    scale(1 / zoomStep, 1 / zoomStep);
}

void AreaWidget::scrollBy(const QPoint &delta)
{
    // The scroll bars clamp the value to their range, so a drag past the edge stops there.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + delta.y());
}

void AreaWidget::mousePressEvent(QMouseEvent *event)
{
    m_dragger.mousePressed(event);
    // Qt's mouse events start out accepted and the scroller never clears the mark, so the hook
    // also runs for buttons that drag nothing.
    if (event->isAccepted())
        pressedAt(event->pos());
    QGraphicsView::mousePressEvent(event);
}

void AreaWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_dragger.mouseMoved(event);
    if (event->isAccepted())
        movedTo(event->pos());
    m_fitPending = false;
    QGraphicsView::mouseMoveEvent(event);
}

void AreaWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragger.mouseReleased(event);
    if (event->isAccepted())
        releasedAt(event->pos());
    // Runs whether or not the event is accepted, unlike releasedAt.
    mouseReleased(event);
    QGraphicsView::mouseReleaseEvent(event);
}

void AreaWidget::wheelEvent(QWheelEvent *event)
{
    m_fitPending = false;
    // Only the sign counts: turns of 120 and 240 both zoom in by one step.
    if (event->angleDelta().y() > 0)
        zoomIn();
    else
        zoomOut();
    // The base class is not called, so the view does not scroll as well, and accepting keeps the
    // turn from the parent widget.
    event->accept();
}

void AreaWidget::focusInEvent(QFocusEvent *)
{
    if (!m_fitPending)
        return;
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    // Unlike showEvent, this fit clears the mark, so later focus changes leave the zoom alone.
    m_fitPending = false;
}

void AreaWidget::unwatch(Area *) {}
void AreaWidget::watch(Area *) {}
void AreaWidget::mouseReleased(QMouseEvent *) {}
void AreaWidget::resizeItems() {}
void AreaWidget::pressedAt(const QPoint &) {}
void AreaWidget::movedTo(const QPoint &) {}
void AreaWidget::releasedAt(const QPoint &) {}
