#include "tiledfill.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int tileSize = 256;

// One pass of Sutherland-Hodgman against the half-plane where inside(p) holds.
template <typename Inside, typename Cut>
QPolygonF clipEdge(const QPolygonF &in, Inside inside, Cut cut)
{
    QPolygonF out;
    if (in.isEmpty())
        return out;
    out.reserve(in.size() + 4);
    QPointF previous = in.last();
    bool previousInside = inside(previous);
    for (const QPointF &current : in) {
        const bool currentInside = inside(current);
        if (currentInside != previousInside)
            out.append(cut(previous, current));
        if (currentInside)
            out.append(current);
        previous = current;
        previousInside = currentInside;
    }
    return out;
}

QPointF atX(const QPointF &a, const QPointF &b, double x)
{
    const double t = (x - a.x()) / (b.x() - a.x());
    return QPointF(x, a.y() + t * (b.y() - a.y()));
}

QPointF atY(const QPointF &a, const QPointF &b, double y)
{
    const double t = (y - a.y()) / (b.y() - a.y());
    return QPointF(a.x() + t * (b.x() - a.x()), y);
}

} // namespace

QPolygonF clipToRect(const QPolygonF &polygon, const QRectF &rect)
{
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    QPolygonF p = clipEdge(polygon, [left](const QPointF &q) { return q.x() >= left; },
                           [left](const QPointF &a, const QPointF &b) { return atX(a, b, left); });
    p = clipEdge(p, [right](const QPointF &q) { return q.x() <= right; },
                 [right](const QPointF &a, const QPointF &b) { return atX(a, b, right); });
    p = clipEdge(p, [top](const QPointF &q) { return q.y() >= top; },
                 [top](const QPointF &a, const QPointF &b) { return atY(a, b, top); });
    return clipEdge(p, [bottom](const QPointF &q) { return q.y() <= bottom; },
                    [bottom](const QPointF &a, const QPointF &b) { return atY(a, b, bottom); });
}

void fillOddEvenTiled(QPainter *painter, const QVector<QPolygonF> &loops, const QColor &colour)
{
    // Tiles in device pixels, so each pixel belongs to one tile.
    const QTransform toDevice = painter->transform();
    QHash<QPair<int, int>, QVector<int>> tiles;
    QVector<QPolygonF> deviceLoops;
    deviceLoops.reserve(loops.size());
    for (int i = 0; i < loops.size(); ++i) {
        deviceLoops.append(toDevice.map(loops.at(i)));
        const QRectF bounds = deviceLoops.last().boundingRect();
        const int x0 = int(std::floor(bounds.left() / tileSize)), x1 = int(std::floor(bounds.right() / tileSize));
        const int y0 = int(std::floor(bounds.top() / tileSize)), y1 = int(std::floor(bounds.bottom() / tileSize));
        for (int ty = y0; ty <= y1; ++ty) {
            for (int tx = x0; tx <= x1; ++tx)
                tiles[qMakePair(tx, ty)].append(i);
        }
    }
    painter->save();
    painter->resetTransform();
    for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
        const QRectF tile(it.key().first * tileSize, it.key().second * tileSize, tileSize, tileSize);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (int i : it.value()) {
            const QPolygonF &loop = deviceLoops.at(i);
            const QPolygonF part = tile.contains(loop.boundingRect()) ? loop : clipToRect(loop, tile);
            if (part.size() < 3)
                continue;
            path.addPolygon(part);
            path.closeSubpath();
        }
        painter->fillPath(path, colour);
    }
    painter->restore();
}
