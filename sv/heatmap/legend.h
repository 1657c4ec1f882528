#pragma once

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
void paint(QPainter *painter, const QRectF &band, const QGradientStops &stops, const Texts &texts);

} // namespace Legend
