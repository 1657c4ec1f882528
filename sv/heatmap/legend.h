#pragma once

#include <QFont>
#include <QGradientStops>
#include <QRectF>
#include <QString>

class Layer;
class QPainter;
class Result;

// The legend band below a heat map: a row of colour boxes at the band's right end
// and the texts that say what red and green stand for.
namespace Legend {

struct Texts
{
    QString left;
    QString right;
};

// None (both empty) when there is no layer, no result or no element.
Texts textsOf(const Layer *layer, Result *result);
// The font of the texts: at most `largestPixels` high, and smaller where a line of it,
// descenders included, would not fit `lineHeight` (the tails of q and y would be cut
// off at the picture's edge); one pixel high at the least.
QFont textFont(QFont font, int largestPixels, qreal lineHeight);
void paint(QPainter *painter, const QRectF &band, const QGradientStops &stops, const Texts &texts);

} // namespace Legend
