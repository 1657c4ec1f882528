/*
 * Fills a new result with generated measurements. The project must already have a site with an
 * area.
 */
#include "signalstrengths.h"

#include "document/area.h"
#include "document/measurement.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"

Result *addSignalStrengths(Project &project, int count)
{
    Result *result = project.sites().first()->areas().first()->createResult();
    result->setConfig(project.firstConfig());
    MeasurementValues values;
    for (int i = 0; i < count; ++i) {
        Measurement measurement;
        // Integer division: i from 0 to 9 gives cycle 1, i = 10 gives cycle 2.
        measurement.setCycle(1 + i / 10);
        measurement.setMetric("Signal Strength");
        measurement.setPrimaryClient("Mobile Agent [127.0.0.1:18100]");
        // Runs from -40 down to -89, then starts over.
        measurement.setQuantity(Quantity(-40 - i % 50, Quantity::RSSI));
        values.append(measurement);
    }
    result->addMeasurements(values);
    return result;
}
