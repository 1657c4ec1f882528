/*
 * Turns typed text into a number above 0; isfinite() also stops NaN, for which value <= 0 is
 * false.
 */
#include "positivenumber.h"

#include <cmath>

std::optional<qreal> positiveNumber(const QString &text)
{
    bool ok = false;
    const qreal value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}
