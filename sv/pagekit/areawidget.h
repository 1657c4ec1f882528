#pragma once

#include "dragscroller.h"

#include <QGraphicsView>

class Area;
class QLabel;

// The zoomable view of an area's drawing with the drawing's name over it. The right
// button drags the drawing; the wheel zooms. Pages override the hooks for their own
// mouse handling and for following the watched area.
class AreaWidget : public QGraphicsView, public DragScrollable
{
    Q_OBJECT
public:
    explicit AreaWidget(QWidget *parent = nullptr);
    ~AreaWidget() override;

    QString drawingNameLabel() const;
    // Shows the scene, fitted to the view while the engineer has chosen no zoom since
    // the drawing was last fitted: a map painted after the drawing came up fits too.
    void showScene(QGraphicsScene *scene);
    // The area of the view's scene, or none.
    Area *sceneArea() const;
    void scrollBy(const QPoint &delta) override;

    // Called by the page window when its area is left and when a new one is watched.
    virtual void unwatch(Area *area);
    virtual void watch(Area *area);
    virtual void mouseReleased(QMouseEvent *event);
    // Called by a page when its items must follow a new scale or radius.
    virtual void resizeItems();
    // Positions in view coordinates.
    virtual void pressedAt(const QPoint &position);
    virtual void movedTo(const QPoint &position);
    virtual void releasedAt(const QPoint &position);

public slots:
    void setDrawingName(const QString &name);

private slots:
    void zoomAll();
    void zoomIn();
    void zoomOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DragScroller m_dragger;
    QLabel *m_label;
    bool m_fitPending = false;
};
