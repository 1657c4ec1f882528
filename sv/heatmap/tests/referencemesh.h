#pragma once

#include "document/element.h"

#include <QColor>
#include <QGradientStops>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

#include <memory>
#include <vector>

class QPainter;

// The heat-map mesh built the plain way, step by step as the painter's method is
// described: every insertion scans every triangle, every region's outline tries every
// pair of its crossing points against the mesh edges in a depth-3 quad tree, loops
// are chained edge by edge, and a region's polygon is its outer loops united with
// its holes subtracted. Slow, but the picture the fast mesh must give.
class ReferenceMesh
{
public:
    ReferenceMesh(const ElementList &elements, double r);
    ~ReferenceMesh();

    void setGradient(const QGradientStops &stops);
    void paint(QPainter *painter) const;

    QRectF bounds() const { return m_bounds; }
    // Every loop (outer loops and holes) of every region at gradient stop i.
    QVector<QPolygonF> outlines(int level) const;
    int levelCount() const { return m_levelCount; }

    struct Node
    {
        Node(double v, const QPointF &p) : value(v), point(p) {}
        double value;
        QPointF point;
        bool visited = false;
        bool boundary = false;
        std::vector<Node *> neighbours;
    };
    struct Triangle
    {
        Node *v[3];
        double cx, cy, r2, r;
    };
    struct Edge
    {
        Node *a;
        Node *b;
        QLineF line;
        QRectF bounds;
    };
    struct Region
    {
        QColor colour;
        double level;
        int levelIndex;
        Node *seed;
        std::vector<Node *> members;
        std::vector<std::unique_ptr<Node>> crossings;
        std::vector<Edge> outline;
        QVector<QPolygonF> outer;
        QVector<QPolygonF> holes;
        QPolygonF polygon() const;
    };
    class QuadSpace;

private:
    void grow(Region &region, Node *node);
    void buildOutline(Region &region);

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<std::unique_ptr<Node>> m_superNodes;
    std::vector<Edge> m_edges;
    std::vector<std::unique_ptr<Region>> m_regions;
    std::unique_ptr<QuadSpace> m_quadSpace;
    QRectF m_bounds;
    double m_pointSize = 0.0;
    int m_levelCount = 0;
};
