#pragma once

#include "delaunay.h"
#include "document/element.h"

#include <QColor>
#include <QGradientStops>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class QPainter;

// A measured point of a layer and its grade: what a mesh is made of.
struct MeshPoint
{
    QPointF point;
    double quality;
};

// The colour bands of one layer: a Delaunay mesh over the distinct measured points,
// each carrying its grade, closed off by eight boundary vertices graded -1. For each
// gradient stop the outlines where the grades cross the stop's level are traced over
// the triangles (each triangle that the level crosses gives one segment, joined to
// the next through their shared edge), and every outline of the level, outer ones and
// holes alike, is filled under the odd-even rule. Between measured points the level
// lies where the grades interpolate to it; towards the boundary it lies at the rim, so
// each point's circle shows the grades measured around it, never the boundary's.
class Mesh
{
public:
    // r: the radius of influence in drawing pixels; without a positive radius nothing
    // is meshed.
    Mesh(const ElementList &elements, double r);
    Mesh(const QVector<MeshPoint> &points, double r);

    // The elements that hold a value, as mesh points.
    static QVector<MeshPoint> pointsOf(const ElementList &elements);

    void setGradient(const QGradientStops &stops);
    void paint(QPainter *painter) const;

    QRectF bounds() const { return m_bounds; }
    QVector<QRectF> pointRects() const { return m_pointRects; }

    int levelCount() const { return m_levels.size(); }
    // The closed outlines at gradient stop i, each without its closing point repeated.
    QVector<QPolygonF> outlines(int level) const { return m_levels.at(level).outlines; }

private:
    struct Level
    {
        double level;
        QColor colour;
        QVector<QPolygonF> outlines;
    };

    QVector<QPolygonF> traceOutlines(double level) const;

    QVector<QPointF> m_points;
    QVector<double> m_values;
    int m_measuredCount = 0; // m_points holds the measured points, then the boundary
    double m_pointSize = 0.0; // the width of one point's square: 2r
    QVector<Delaunay::Triangle> m_triangles;
    QRectF m_bounds;
    QVector<QRectF> m_pointRects;
    QVector<Level> m_levels;
};
