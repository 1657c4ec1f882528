/*
 * Grades a measured quantity against its metric's configuration and turns the grade into the word
 * that tables print.
 */
#include "outcome.h"

#include "document/quantity.h"

double qualityOf(const Quantity &quantity, const MetricConfig &config)
{
    return quantity.quality(config);
}

QString outcomeWord(double quality)
{
    if (quality < 0.0)
        return QStringLiteral("Failed");
    if (quality < 1.0)
        return QStringLiteral("Marginal");
    return QStringLiteral("Passed");
}
