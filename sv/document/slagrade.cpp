/*
 * Grades a quantity by its quality(), except that a value whose target equals its minimum simply
 * passes or fails, reaching the target exactly being a pass.
 */
#include "slagrade.h"

#include "metricconfig.h"
#include "quantity.h"

double slaGrade(const Quantity &quantity, const MetricConfig &config)
{
    if (!quantity.isValue() || config.target() != config.minimum())
        return quantity.quality(config);
    const bool reached = config.lowerIsBetter() ? quantity.value() <= config.target()
                                                : quantity.value() >= config.target();
    return reached ? 1.0 : 0.0;
}
