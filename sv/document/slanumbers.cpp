/*
 * Leans on QString's conversions, which themselves return 0 on failure.
 */
#include "slanumbers.h"

#include <cmath>

double slaNumber(const QString &text)
{
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

int slaInteger(const QString &text)
{
    return text.toInt();
}
