/*
 * Turns measured points into filled colour areas, one per gradient stop. Construction drops
 * repeated points, sorts the rest by falling value, adds rim points valued -1 and triangulates the
 * lot. setGradient then cuts those triangles at each stop's level, one task per stop, and appends
 * the outlines to m_levels, which paint reads; called before setGradient, paint has nothing to
 * fill. Points, values and triangles stay as they are after construction, and the parallel tracing
 * relies on that.
 */
#include "mesh.h"

#include "meshgeometry.h"
#include "tiledfill.h"

#include "base/trace.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <numeric>

static int traceLevel = 1;

namespace {

// Finds a point already taken within the toolkit's fuzzy point equality, by cells of
// a grid far coarser than that tolerance.
class PointSet
{
public:
    // Cells are 1/1024 wide, and two equal points can fall on either side of a cell border: 1.0
    // lies in cell 1024, a value a hair below it in cell 1023. So the eight cells around are
    // searched too. The first of equal points stays, and a later one returns false.
    bool insert(const QPointF &p)
    {
        const qint64 cx = cell(p.x()), cy = cell(p.y());
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                for (const QPointF &q : m_cells.value(key(cx + dx, cy + dy))) {
                    if (q == p)
                        return false;
                }
            }
        }
        m_cells[key(cx, cy)].append(p);
        return true;
    }

private:
    static qint64 cell(double v) { return qint64(std::floor(v * 1024.0)); }
    static QPair<qint64, qint64> key(qint64 x, qint64 y) { return qMakePair(x, y); }
    QHash<QPair<qint64, qint64>, QVector<QPointF>> m_cells;
};

// The smaller index goes into the high half, so both triangles beside an edge get the same key
// whichever way they run it: (7, 3) and (3, 7) both give 3 * 2^32 + 7.
quint64 edgeKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (quint64(quint32(a)) << 32) | quint32(b);
}

} // namespace

Mesh::Mesh(const ElementList &elements, double r) : Mesh(pointsOf(elements), r) {}

QVector<MeshPoint> Mesh::pointsOf(const ElementList &elements)
{
    QVector<MeshPoint> points;
    points.reserve(elements.size());
    for (const Element *element : elements) {
        if (!element->isMissing())
            points.append({element->point(), element->quality()});
    }
    return points;
}

Mesh::Mesh(const QVector<MeshPoint> &points, double r)
{
    QElapsedTimer timer;
    timer.start();
    const double w = 2.0 * r;
    const double h = 2.0 * r;

    struct Node
    {
        QPointF point;
        double value;
    };
    QVector<Node> nodes;
    // A radius that is zero, negative, infinite or not a number leaves the mesh without points and
    // triangles, and every level then traces to no outline.
    if (r > 0.0 && std::isfinite(r)) {
        PointSet taken;
        for (const MeshPoint &point : points) {
            const QPointF p = point.point;
            if (!taken.insert(p))
                continue;
            nodes.append({p, MeshGeometry::meshValue(point.quality)});
            const QRectF rect(p.x() - w * 0.5, p.y() - h * 0.5, w, h);
            m_bounds = m_bounds.united(rect);
            m_pointRects.append(rect);
        }
    }
    // Equal values keep their input order, so the same input gives the same point indices.
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node &a, const Node &b) { return a.value > b.value; });

    if (!nodes.isEmpty()) {
        // Taken before the rim points are appended: from here on an index of m_measuredCount or
        // more means a rim point, which traceOutlines relies on.
        m_measuredCount = nodes.size();
        m_pointSize = w;
        for (const Node &node : qAsConst(nodes)) {
            m_points.append(node.point);
            m_values.append(node.value);
        }
        for (const QPointF &p : MeshGeometry::boundaryPoints(m_bounds, w, h)) {
            m_points.append(p);
            m_values.append(-1.0);
        }
        m_triangles = Delaunay(m_points, MeshGeometry::superTriangle(m_bounds)).triangles();
    }
    SV_TRACE_DEBUG.noquote() << QStringLiteral("Mesh ctor: %1ms").arg(timer.elapsed());
}

QVector<QPolygonF> Mesh::traceOutlines(double level) const
{
    // One crossing point per mesh edge that the level cuts, two links per crossing:
    // the segments of the two triangles beside that edge.
    QHash<quint64, int> crossingOfEdge;
    QVector<QPointF> crossings;
    QVector<std::array<int, 2>> links;
    auto crossingOf = [&](int a, int b) {
        const quint64 key = edgeKey(a, b);
        auto it = crossingOfEdge.constFind(key);
        if (it != crossingOfEdge.constEnd())
            return it.value();
        const bool aUpper = m_values.at(a) >= level;
        const int upper = aUpper ? a : b;
        const int lower = aUpper ? b : a;
        // A rim point's -1 is no measurement, so a crossing towards the rim is placed by the point
        // size instead of being interpolated between values.
        crossings.append(lower >= m_measuredCount
                             ? MeshGeometry::rimCrossing(m_points.at(upper), m_points.at(lower), m_pointSize)
                             : MeshGeometry::interpolateCrossing(level, m_points.at(upper), m_values.at(upper),
                                                                 m_points.at(lower), m_values.at(lower)));
        links.append(std::array<int, 2>{{-1, -1}});
        crossingOfEdge.insert(key, crossings.size() - 1);
        return crossings.size() - 1;
    };
    // -1 marks a free slot. Two slots are enough because a mesh edge has at most two triangles
    // beside it.
    auto link = [&](int x, int y) {
        (links[x][0] < 0 ? links[x][0] : links[x][1]) = y;
        (links[y][0] < 0 ? links[y][0] : links[y][1]) = x;
    };

    for (const Delaunay::Triangle &t : m_triangles) {
        const std::array<bool, 3> upper{{m_values.at(t[0]) >= level, m_values.at(t[1]) >= level,
                                         m_values.at(t[2]) >= level}};
        // Past this test one corner differs from the other two, so exactly two edges are cut and
        // ends is filled completely.
        if (upper[0] == upper[1] && upper[1] == upper[2])
            continue;
        int ends[2];
        int found = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (upper[i] != upper[j])
                ends[found++] = crossingOf(t[i], t[j]);
        }
        link(ends[0], ends[1]);
    }

    QVector<QPolygonF> outlines;
    QVector<bool> used(crossings.size(), false);
    auto follow = [&](int start) {
        QPolygonF outline;
        int previous = -1;
        int current = start;
        while (current >= 0 && !used.at(current)) {
            used[current] = true;
            outline.append(crossings.at(current));
            const std::array<int, 2> &next = links.at(current);
            // Takes the link that does not lead back. At an open end the other slot is -1, which
            // stops the walk; on a closed loop the used flag stops it.
            const int step = next[0] != previous ? next[0] : next[1];
            previous = current;
            current = step;
        }
        outlines.append(outline);
    };
    // An outline that runs off the mesh is closed from its end back to its start.
    for (int i = 0; i < crossings.size(); ++i) {
        if (!used.at(i) && links.at(i)[1] < 0)
            follow(i);
    }
    // What is left are closed loops, which can be entered anywhere. Were this pass run first, it
    // could enter an open chain in its middle and split it into two outlines.
    for (int i = 0; i < crossings.size(); ++i) {
        if (!used.at(i))
            follow(i);
    }
    return outlines;
}

void Mesh::setGradient(const QGradientStops &stops)
{
    // The levels are traced side by side: each only reads the mesh, and times itself.
    struct Traced
    {
        QVector<QPolygonF> outlines;
        qint64 ms;
    };
    std::vector<std::future<Traced>> traced;
    for (const QGradientStop &stop : stops) {
        traced.push_back(std::async(std::launch::async, [this, level = stop.first] {
            QElapsedTimer timer;
            timer.start();
            QVector<QPolygonF> outlines = traceOutlines(level);
            return Traced{std::move(outlines), timer.elapsed()};
        }));
    }
    // Results are collected in the order of the stops, whichever task finishes first, so m_levels
    // keeps that order. Appending while later tasks still run is possible because traceOutlines
    // does not read m_levels.
    for (int i = 0; i < stops.size(); ++i) {
        const double level = stops.at(i).first;
        Traced done = traced[size_t(i)].get();
        m_levels.append({level, stops.at(i).second, std::move(done.outlines)});
        SV_TRACE_DEBUG.noquote() << QStringLiteral("Level %1: %2ms")
                                        .arg(QString::number(level, 'g', QLocale::FloatingPointShortest))
                                        .arg(done.ms);
    }
}

void Mesh::paint(QPainter *painter) const
{
    painter->save();
    // Source mode replaces a pixel, alpha included, instead of blending, so translucent colours of
    // overlapping levels do not add up.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setPen(Qt::NoPen);
    QVector<TiledFill> fills;
    for (const Level &level : m_levels)
        fills.append({&level.outlines, level.colour});
    fillOddEvenTiled(painter, fills);
    painter->restore();
}
