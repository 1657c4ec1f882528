#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QLineF>
#include <QPen>
#include <QPointer>
#include <QVector>

#include "document/element.h"

class Layer;
class Result;

// A layer's scene holds a few items whatever the number of cycles: the picture, the
// path, the cycle marks and the element circles. Each draws only what lies in the
// exposed part of the view.

// The heat-map picture, at the bottom of a layer's scene.
class PrerenderItem : public QGraphicsPixmapItem
{
public:
    explicit PrerenderItem(const QPixmap &picture);
};

struct PathLeg
{
    QLineF line;
    bool roaming; // into a location where the client roamed
};

// The survey path: one leg between consecutive locations, grey, and blue and wider
// into a location where the client roamed.
class PathItem : public QGraphicsItem
{
public:
    explicit PathItem(const QVector<PathLeg> &legs);

    const QVector<PathLeg> &legs() const { return m_legs; }
    static QPen pen(bool roaming);

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QVector<PathLeg> m_legs;
    QRectF m_bounds;
};

struct CycleMark
{
    int cycle;
    QPointF at;
};

// Each location's cycle number, its top-left corner at the location (inside the
// margin a text item would leave), and a black point of radius 2 at the location.
class CycleMarksItem : public QGraphicsItem
{
public:
    explicit CycleMarksItem(const QVector<CycleMark> &marks);

    const QVector<CycleMark> &marks() const { return m_marks; }
    static QFont font();
    // Where the number of a mark is drawn.
    QRectF numberRect(const CycleMark &mark) const;

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QVector<CycleMark> m_marks;
    QFontMetricsF m_metrics;
    QRectF m_bounds;
};

// The circles of influence of a layer's elements: invisible, they catch the pointer.
// Over a circle the element's text is the tool tip and a dot marks its centre; the
// context menu offers to remove its cycle. Where circles overlap, the worse element
// lies above the better one. An element without value is a small grey dot instead.
// The circles catch the pointer only over the picture they are shown on (`shown`, in
// the item's coordinates), and are no larger than it needs (see MapBounds).
class ElementsItem : public QGraphicsObject
{
    Q_OBJECT

public:
    ElementsItem(Layer *layer, double r, const QPointF &origin, const QRectF &shown);

    struct Circle
    {
        QPointF centre;
        double radius;
        int cycle;
        int element; // its place in the layer's elements
        bool missing;
        double z; // higher lies above
    };
    const QVector<Circle> &circles() const { return m_circles; }

    // The topmost circle holding the point, or null.
    const Circle *circleAt(const QPointF &point) const;
    // The trimmed text of the circle's element, empty once the element is gone.
    QString textOf(const Circle &circle) const;
    // The circle under the pointer, whose centre dot shows; null when none.
    const Circle *hovered() const { return m_hovered; }

    // Whether "Remove" is offered: not while the assessment is being measured.
    void setResult(Result *result);
    bool canRemove() const;

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void removed(int cycle);

public slots:
    // Refused while the assessment is being measured.
    void remove(int cycle);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void setHovered(const Circle *circle);
    QRectF dotRect(const Circle &circle) const;
    static quint64 cellKey(int column, int row);
    QPoint cellOf(const QPointF &point) const;

    QPointer<Layer> m_layer;
    QPointer<Result> m_result;
    double m_r = 0.0;
    QVector<Circle> m_circles;
    QHash<quint64, QVector<int>> m_cells; // circles by the cell of their centre
    double m_cellSize = 1.0;
    QRectF m_bounds;
    const Circle *m_hovered = nullptr;
};
