#include "qualitycolor.h"

namespace {

// Limits to 0..1; anything not greater than 0, NaN included, gives 0.
qreal clamp01(qreal t)
{
    if (!(t > 0.0))
        return 0.0;
    return t < 1.0 ? t : 1.0;
}

} // namespace

int qualityRed(qreal quality)
{
    if (quality < 0.6)
        return 255;
    return int(255.0 * clamp01((1.0 - quality) / 0.4));
}

int qualityGreen(qreal quality)
{
    if (quality > 0.5)
        return int(51.0 + 204.0 * clamp01((quality - 0.1) / 0.4));
    if (quality > 0.1)
        return int(51.0 + 153.0 * clamp01((quality - 0.1) / 0.4));
    return int(102.0 * clamp01(quality / 0.1));
}

QColor qualityColor(qreal quality, qreal alpha)
{
    // NaN is neither below 0.6 nor above: its red ramp gives 0.
    const int red = quality == quality ? qualityRed(quality) : 0;
    return QColor(red, qualityGreen(quality), 0, int(alpha * 255.0));
}
