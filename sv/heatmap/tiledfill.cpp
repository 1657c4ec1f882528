/*
 * Fills coloured loops square by square instead of all at once. The loops are first mapped to
 * device pixels and listed by tile and by fill; each tile then clips its own loops and fills one
 * path per fill, in the order given. On an image without a clip the tiles are painted by several
 * threads on copies, which the calling thread puts back when all are done. The lists are complete
 * before the threads start and are only read from then on.
 */
#include "tiledfill.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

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
    // Starting from the last point brings in the edge that closes the polygon.
    QPointF previous = in.last();
    bool previousInside = inside(previous);
    for (const QPointF &current : in) {
        const bool currentInside = inside(current);
        // An edge that crosses the border adds its crossing point, whether it enters or leaves.
        if (currentInside != previousInside)
            out.append(cut(previous, current));
        if (currentInside)
            out.append(current);
        previous = current;
        previousInside = currentInside;
    }
    return out;
}

// Called only for an edge with its ends on different sides of x, so the divisor is not 0. From
// (-10,0) to (10,20) at x = 0, t is 0.5 and y is 10.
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

// Each pass cuts what the one before left. A square around the whole rectangle comes out as the
// rectangle's four corners.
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

void fillOddEvenTiled(QPainter *painter, const QVector<TiledFill> &fills)
{
    // Tiles in device pixels, so each pixel belongs to one tile: each tile takes the
    // fills in turn, and the tiles are painted side by side.
    const QTransform toDevice = painter->transform();
    // Only the tiles of the device: loops may reach far beyond it.
    const QPaintDevice *device = painter->device();
    // The last pixel, not the width: 1024 wide gives 1023 / 256, so tile 3 and no empty column 4.
    const double lastX = device->width() - 1.0, lastY = device->height() - 1.0;
    QHash<QPair<int, int>, QVector<QVector<int>>> loopsOfTile;
    QVector<QVector<QPolygonF>> deviceLoops(fills.size());
    for (int f = 0; f < fills.size(); ++f) {
        const QVector<QPolygonF> &loops = *fills.at(f).loops;
        deviceLoops[f].reserve(loops.size());
        for (int i = 0; i < loops.size(); ++i) {
            deviceLoops[f].append(toDevice.map(loops.at(i)));
            const QRectF bounds = deviceLoops[f].last().boundingRect();
            // For a loop wholly left of the device x0 is 0 and x1 is negative, so it enters no
            // tile; floor matters, as a plain int() would turn -0.02 into 0.
            const int x0 = int(std::floor(std::max(bounds.left(), 0.0) / tileSize));
            const int x1 = int(std::floor(std::min(bounds.right(), lastX) / tileSize));
            const int y0 = int(std::floor(std::max(bounds.top(), 0.0) / tileSize));
            const int y1 = int(std::floor(std::min(bounds.bottom(), lastY) / tileSize));
            for (int ty = y0; ty <= y1; ++ty) {
                for (int tx = x0; tx <= x1; ++tx) {
                    QVector<QVector<int>> &byFill = loopsOfTile[qMakePair(tx, ty)];
                    // Gives every fill a slot, even one without loops here, so paintTile can index
                    // by fill.
                    byFill.resize(fills.size());
                    byFill[f].append(i);
                }
            }
        }
    }
    const QList<QPair<int, int>> tiles = loopsOfTile.keys();
    const auto tileRect = [](const QPair<int, int> &key) {
        return QRect(key.first * tileSize, key.second * tileSize, tileSize, tileSize);
    };
    // Paints the fills of one tile with the painter, in device pixels.
    const auto paintTile = [&](QPainter *on, const QPair<int, int> &key) {
        const QRectF tile(tileRect(key));
        // constFind neither inserts nor detaches, which matters because several threads look up
        // tiles at once.
        const QVector<QVector<int>> &byFill = *loopsOfTile.constFind(key);
        for (int f = 0; f < fills.size(); ++f) {
            // All loops of a fill share one path, so a loop inside another cuts a hole.
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (int i : byFill.at(f)) {
                const QPolygonF &loop = deviceLoops.at(f).at(i);
                const QPolygonF part = tile.contains(loop.boundingRect()) ? loop : clipToRect(loop, tile);
                if (part.size() < 3)
                    continue;
                path.addPolygon(part);
                path.closeSubpath();
            }
            if (!path.isEmpty())
                on->fillPath(path, fills.at(f).colour);
        }
    };

    painter->save();
    // The loops are in device pixels already; the transform would apply a second time.
    painter->resetTransform();
    auto *image = dynamic_cast<QImage *>(painter->device());
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    // The painters on the copies take over hints and mode but no clip, so a clipped painter paints
    // directly.
    if (!image || painter->hasClipping() || threads == 1 || tiles.size() < 2) {
        for (const QPair<int, int> &key : tiles)
            paintTile(painter, key);
        painter->restore();
        return;
    }
    // Each tile on a copy of its pixels, put back whole: a tile's fills touch no pixel
    // outside it.
    std::vector<QImage> parts(size_t(tiles.size()));
    const QPainter::RenderHints hints = painter->renderHints();
    const QPainter::CompositionMode mode = painter->compositionMode();
    const auto paintTiles = [&](int first) {
        // With 4 threads and 10 tiles, worker 1 takes tiles 1, 5 and 9. No two threads write the
        // same part.
        for (int t = first; t < tiles.size(); t += threads) {
            const QRect tile = tileRect(tiles.at(t));
            // The copy brings the pixels already there, so translucent fills blend with them.
            QImage part = image->copy(tile);
            QPainter on(&part);
            on.setRenderHints(hints);
            on.setCompositionMode(mode);
            on.setPen(Qt::NoPen);
            on.translate(-tile.topLeft());
            paintTile(&on, tiles.at(t));
            // Ended first, since assigning a QImage that is still being painted on makes a deep
            // copy.
            on.end();
            parts[size_t(t)] = part;
        }
    };
    std::vector<std::thread> workers;
    for (int w = 1; w < threads; ++w)
        workers.emplace_back(paintTiles, w);
    paintTiles(0);
    // The parts may be read only after this, and destroying an unjoined thread would end the
    // program.
    for (std::thread &worker : workers)
        worker.join();
    // The parts already contain the background; blending them over it would count it twice.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (int t = 0; t < tiles.size(); ++t)
        painter->drawImage(tileRect(tiles.at(t)).topLeft(), parts[size_t(t)]);
    painter->restore();
}
