#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// How far a heat map reaches, whatever the radius of influence. Circles that reach
// out beyond the drawing widen the picture by at most half the drawing's width and
// height on each side, so a map takes at most four times the drawing's pixels (and its
// legend band); a circle larger than all of that covers it as any larger one does.
namespace MapBounds {

// The part of the drawing's plane a map's picture may show.
QRectF limit(const QSizeF &drawing);

// The radius the circles around the centres are drawn with: `radius`, or the distance
// across `limit` and the centres together when that is less, since from there on a
// circle around any of them covers the limit whole.
double radius(double radius, const QRectF &limit, const QVector<QPointF> &centres);

} // namespace MapBounds
