/*
 * Words and paints the colour legend of a heat map. textsOf() derives the two captions from the
 * layer's limits, and paint() draws a row of colour boxes with the captions below, at the right
 * end of the band it is given. Empty captions, as returned for a layer without elements, make
 * paint() draw nothing.
 */
#include "legend.h"

#include "layer.h"

#include "document/metricconfig.h"
#include "document/qualitycolor.h"
#include "document/result.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Legend {

Texts textsOf(const Layer *layer, Result *result)
{
    if (!layer || !result || layer->elements().isEmpty())
        return {};
    if (layer->isAggregate() && !layer->hasLegendMetric())
        return {QStringLiteral("Red: Minimum quality or less"), QStringLiteral("Green: Target quality or better")};

    const ElementList elements = layer->elements();
    const Quantity plainMissing(Quantity::None);
    // The first quantity with data lends its kind, so the limits are formatted like the layer's
    // values; with none, the last element's serves.
    Quantity q = elements.last()->quantity();
    for (const Element *element : elements) {
        if (element->quantity() != plainMissing) {
            q = element->quantity();
            break;
        }
    }
    const MetricConfig config = layer->grouping().isEmpty()
                                    ? result->metricConfig(layer->station(), layer->legendMetric())
                                    : result->ecosystemMetricConfig(layer->legendMetric(), layer->grouping());
    auto at = [&q](double value) {
        q.setValue(value);
        return q.toString();
    };
    if (config.lowerIsBetter())
        return {QStringLiteral("Red: %1 or more").arg(at(config.target())),
                QStringLiteral("Green: %1").arg(at(config.minimum()))};
    return {QStringLiteral("Red: Less than %1").arg(at(config.minimum())),
            QStringLiteral("Green: %1 or more").arg(at(config.target()))};
}

QFont textFont(QFont font, int largestPixels, qreal lineHeight)
{
    // A font's pixel size must be above zero, hence the floor of 1 here and in the loop.
    int pixels = qMax(1, largestPixels);
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetricsF(font).height() > lineHeight)
        font.setPixelSize(--pixels);
    return font;
}

void paint(QPainter *painter, const QRectF &band, const QGradientStops &stops, const Texts &texts)
{
    if (texts.left.isEmpty() && texts.right.isEmpty())
        return;
    const double w = band.width();
    const double h = band.height();
    // Two thirds of the band, widened when that is too narrow for the height. A band of 900 by 60
    // starts at 600; 60 / 600 is 0.1, so the width becomes 60 / 0.075 = 800.
    double legendWidth = w * 2.0 / 3.0;
    if (h / legendWidth > 0.075)
        legendWidth = qMin(h / 0.075, w);
    const int a = int(band.x() + w - legendWidth);
    const int t = int(band.y() + 5.0);
    const int c = int(legendWidth);
    const int d = int(h - 5.0);
    if (c <= 0 || d <= 0)
        return;

    painter->save();
    // Replaces the pixels below instead of blending the translucent colours with the map.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setPen(Qt::NoPen);
    const int n = stops.size();
    // One box per stop plus a leading one for quality 0. Whole pixels: 800 with 9 stops gives 80
    // each, and a remainder stays unpainted at the right.
    const int boxWidth = c / (n + 1);
    painter->fillRect(QRectF(a, t, boxWidth, d / 2.0), qualityColor(0.0, 0.65));
    for (int k = 1; k <= n; ++k)
        painter->fillRect(QRectF(a + k * boxWidth, t, boxWidth, d / 2.0), stops.at(k - 1).second);

    painter->setFont(textFont(painter->font(), qMin(c / 30, d / 2), d / 2.0));
    painter->setPen(Qt::black);
    const QRectF left(a, t + d / 2.0, c / 2.0, d / 2.0);
    painter->drawText(left, Qt::AlignLeft | Qt::AlignVCenter, texts.left);
    const QRectF right(a + c - c / 2.0, t + d / 2.0, c / 2.0, d / 2.0);
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter, texts.right);

    painter->setPen(QPen(Qt::black, 2));
    const int bottom = t + d / 2;
    // The two lines set off the first and the last box from those between.
    painter->drawLine(a + boxWidth, t, a + boxWidth, bottom);
    painter->drawLine(a + n * boxWidth, t, a + n * boxWidth, bottom);
    painter->restore();
}

} // namespace Legend
