#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

// The geometric rules every heat-map mesh follows, shared so that two ways of building
// a mesh take the same decisions on the same points.
namespace MeshGeometry {

constexpr double epsilon = 1.1920929e-7; // 2^-23

// |a - b| <= 1e-12 * min(|a|, |b|): a coordinate of 0 only matches an exact 0.
bool fuzzyEqual(double a, double b);
bool fuzzyEqual(const QPointF &a, const QPointF &b);

struct Circumcircle
{
    double x = 0.0;
    double y = 0.0;
    double squaredRadius = 0.0;
    double radius = 0.0;
};

// The circle through three points in their given order (the order decides the
// arithmetic, so it must be the same wherever the same triangle is made).
Circumcircle circumcircleOf(const QPointF &p1, const QPointF &p2, const QPointF &p3);
// Strictly inside: the distance from the centre is less than the radius.
bool inside(const Circumcircle &circle, const QPointF &point);

// The four corners, then the four side centres, that close the mesh off around the
// measured points' bounds (w and h are the width and height of one point's square).
QVector<QPointF> boundaryPoints(const QRectF &bounds, double w, double h);
// The vertices of the triangle every insertion starts from: around the bounds,
// wherever they lie. Given as C, B, A: the order of the starting triangle.
QVector<QPointF> superTriangle(const QRectF &bounds);

// Where a contour of the level crosses the edge from a node below it to one at or
// above it: t from the lower node, kept between 0.01 and 0.99.
QPointF interpolateCrossing(double level, const QPointF &upper, double upperValue, const QPointF &lower,
                            double lowerValue);
// Where a contour crosses the edge from a boundary node to a measured node: w (the
// width of one point's square) from the boundary node. The boundary only closes the
// mesh off, so each measured grade holds out to the rim instead of fading towards it,
// and no band cuts through a point's circle, which lies far inside the boundary.
QPointF rimCrossing(const QPointF &measured, const QPointF &boundary, double w);

// A measured value as the mesh uses it: finite, so sorting and interpolation hold.
double meshValue(double quality);

} // namespace MeshGeometry
