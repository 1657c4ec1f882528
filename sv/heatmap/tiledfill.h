#pragma once

#include <QColor>
#include <QPolygonF>
#include <QVector>

class QPainter;

// Fills closed loops under the odd-even rule, antialiased, tile by tile: each tile
// gets the loops whose bounds reach into it, cut to the tile. A point's parity only
// depends on the loops around it, and a pixel's coverage only on the outline inside
// it, so the picture is the one a single fill of all loops gives; but the
// rasterizer never meets the thousands of outlines of a noisy map at once, which
// costs it many times over.
struct TiledFill
{
    const QVector<QPolygonF> *loops;
    QColor colour;
};
// Each fill in turn, tile by tile; on a painter of an image the tiles are painted on
// threads side by side.
void fillOddEvenTiled(QPainter *painter, const QVector<TiledFill> &fills);

// The part of a closed polygon inside the rectangle, as one closed polygon whose
// odd-even inside within the rectangle is the polygon's.
QPolygonF clipToRect(const QPolygonF &polygon, const QRectF &rect);
