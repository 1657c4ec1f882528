/*
 * Supplies the arithmetic for building a triangle mesh and tracing contours through it. One group
 * of functions compares points, encloses them in a starting triangle and boundary nodes, and tests
 * circumcircles; the other places a contour's crossing on an edge and makes grades finite. Nothing
 * is kept between calls.
 */
#include "meshgeometry.h"

#include <QLineF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace MeshGeometry {

bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y());
}

namespace {

bool small(double d)
{
    return -epsilon < d && d < epsilon;
}

} // namespace

Circumcircle circumcircleOf(const QPointF &p1, const QPointF &p2, const QPointF &p3)
{
    const double x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y(), x3 = p3.x(), y3 = p3.y();
    // Slopes of the perpendicular bisectors of the first two edges. A horizontal edge makes its
    // slope infinite or undefined, so the branches below use just the slope of an edge that is
    // not.
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2.0, mx2 = (x2 + x3) / 2.0;
    const double my1 = (y1 + y2) / 2.0, my2 = (y2 + y3) / 2.0;
    Circumcircle c;
    double referenceX = x1;
    if (small(y2 - y1) && small(y3 - y2)) {
        // Three points at one height have no common circle, so the centre is put on their line: x
        // = 0, 4, 10 gives centre 5 and radius 5.
        c.y = y1;
        if (x1 < x2 && x2 < x3) {
            c.x = (x1 + x3) / 2.0;
        } else if (x1 < x2) {
            c.x = (x1 + x2) / 2.0;
        } else if (x1 > x3) {
            c.x = (x2 + x3) / 2.0;
            referenceX = x3;
        } else {
            c.x = (x1 + x2) / 2.0;
        }
    } else if (small(y2 - y1)) {
        c.x = mx1;
        c.y = m2 * (c.x - mx2) + my2;
    } else if (small(y3 - y2)) {
        c.x = mx2;
        c.y = m1 * (c.x - mx1) + my1;
    } else {
        // The bisectors' intersection: (0, 0), (2, 2), (4, 0) have slopes -1 and 1, centre (2, 0)
        // and radius 2.
        c.x = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        c.y = my1 + m1 * (c.x - mx1);
    }
    c.squaredRadius = (referenceX - c.x) * (referenceX - c.x) + (y1 - c.y) * (y1 - c.y);
    c.radius = std::sqrt(c.squaredRadius);
    return c;
}

bool inside(const Circumcircle &circle, const QPointF &point)
{
    const double dx = point.x() - circle.x;
    const double dy = point.y() - circle.y;
    return std::sqrt(dx * dx + dy * dy) < circle.radius;
}

QVector<QPointF> boundaryPoints(const QRectF &bounds, double w, double h)
{
    QRectF r = bounds.adjusted(-5.0 * w, -5.0 * h, 5.0 * w, 5.0 * h);
    QVector<QPointF> points{r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    // The side centres lie one square further out than the corners: bounds 0 to 100 with squares
    // of 20 put corners at -100 and 200, side centres at -120 and 220.
    r.adjust(-w, -h, w, h);
    const QPointF c = r.center();
    points << QPointF(r.left(), c.y()) << QPointF(r.right(), c.y()) << QPointF(c.x(), r.top())
           << QPointF(c.x(), r.bottom());
    return points;
}

QVector<QPointF> superTriangle(const QRectF &bounds)
{
    // Built around the bounds' centre: a cluster far from the origin is enclosed too.
    const double w = std::max(bounds.width(), 1.0);
    const double h = std::max(bounds.height(), 1.0);
    const QPointF c = bounds.center();
    const QPointF a(c.x() + 100.0 * w, c.y() - 100.0 * h);
    const QPointF b(c.x(), c.y() + 100.0 * h);
    const QPointF cc(c.x() - 100.0 * w, c.y() - 100.0 * h);
    return {cc, b, a};
}

QPointF interpolateCrossing(double level, const QPointF &upper, double upperValue, const QPointF &lower,
                            double lowerValue)
{
    // Level 0.5 between 0.2 and 0.6 gives t = 0.75. The limits keep a crossing off the nodes
    // themselves, where several edges meet.
    const double t = qBound(0.01, (level - lowerValue) / (upperValue - lowerValue), 0.99);
    return lower + t * (upper - lower);
}

QPointF rimCrossing(const QPointF &measured, const QPointF &boundary, double w)
{
    // Halfway on an edge too short for that (points of a vanishing radius).
    const QLineF edge(boundary, measured);
    return edge.pointAt(qMin(w / edge.length(), 0.5));
}

double meshValue(double quality)
{
    // Only NaN differs from itself.
    if (quality != quality)
        return 0.0;
    return qBound(-1e9, quality, 1e9);
}

} // namespace MeshGeometry
