#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QObject>
#include <QPointer>

class Element;
class Result;

// The heat-map picture, at the bottom of a layer's scene.
class PrerenderItem : public QGraphicsPixmapItem
{
public:
    explicit PrerenderItem(const QPixmap &picture);
};

// One leg of the survey path; a leg into a location where the client roamed is blue.
class PathLineItem : public QGraphicsLineItem
{
public:
    PathLineItem(const QPointF &from, const QPointF &to, bool roaming);
};

// The cycle's number with its top-left corner at the location, drawn inside the
// margin a text document would leave. A plain text item, not a text document: a layer
// of many cycles holds one per cycle.
class CycleNumberItem : public QGraphicsSimpleTextItem
{
public:
    CycleNumberItem(int cycle, const QPointF &at);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class CyclePointItem : public QGraphicsEllipseItem
{
public:
    explicit CyclePointItem(const QPointF &at);
};

// The circle of influence of one element: invisible, it shows the element's text as
// a tool tip, a dot at its centre under the pointer, and offers to remove its cycle.
// An element without value is a small grey dot instead.
class ElementItem : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT

public:
    ElementItem(const Element *element, double r, const QPointF &origin);

    int cycle() const { return m_cycle; }
    QGraphicsEllipseItem *hoverDot() const { return m_hoverDot; }
    // Whether "Remove" is offered: not while the assessment is being measured.
    void setResult(Result *result);
    bool canRemove() const;

    // An invisible circle draws nothing; a layer of many cycles holds one per cycle.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void removed(int cycle);

public slots:
    // Refused while the assessment is being measured.
    void remove();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    int m_cycle;
    QGraphicsEllipseItem *m_hoverDot;
    QPointer<Result> m_result;
};
