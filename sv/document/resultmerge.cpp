/*
 * Builds one result out of several results of the same area. Stations, access points, groups and
 * devices are copied over source by source, then the measurements are renumbered into one
 * continuous run of cycles, a new cycle starting wherever the measured point changes.
 */
#include "area.h"
#include "config.h"
#include "result.h"
#include "station.h"

#include <QtGlobal>

#include <cmath>

namespace {

// Equal within a relative tolerance, so that a coordinate 0 equals only 0.
bool sameCoordinate(qreal a, qreal b)
{
    // The smaller magnitude sets the tolerance: 100 and 100.00000000005 differ by 5e-11, within
    // 1e-10, and count as equal. Values of opposite sign never do.
    return std::fabs(a - b) <= 1e-12 * qMin(std::fabs(a), std::fabs(b));
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return sameCoordinate(a.x(), b.x()) && sameCoordinate(a.y(), b.y());
}

} // namespace

Result *Area::mergeResults(const ResultList &results)
{
    Result *merged = createResult();
    Config *configSource = nullptr;
    int cycle = 0;
    for (Result *source : results) {
        // The merged result is skipped too, so that it is not fed into itself.
        if (!source || source->area() != this || source == merged)
            continue;
        if (!configSource)
            configSource = source->config();
        for (Station *station : source->stations())
            merged->addStation(new Station(*station));
        for (AccessPoint *accessPoint : source->accessPoints())
            merged->addAccessPoint(*accessPoint);
        for (const QString &group : source->ecosystemGroups())
            merged->addEcosystemGroup(group);
        for (const QString &device : source->ecosystemDevices())
            merged->addEcosystemDevice(device);

        bool first = true;
        QPointF point;
        for (const Measurement *measurement : source->measurements()) {
            const QPointF here = measurement->location().point();
            // Only neighbouring measurements are compared, so the points A, A, B, A give the
            // cycles 1, 1, 2, 3. The flag makes each source open a new cycle even at the point
            // where the last source stopped.
            if (first || !samePoint(here, point)) {
                if (cycle > 0)
                    merged->measureEnd(cycle);
                ++cycle;
                merged->measureStart(cycle);
                merged->addLocation(new Location(measurement->location()));
                point = here;
                first = false;
            }
            // The new cycle number goes into a copy; the source keeps its own.
            Measurement copy(*measurement);
            copy.setCycle(cycle);
            merged->addMeasurement(copy);
        }
        if (cycle > 0)
            merged->measureEnd(cycle);
    }
    // With no source of this area the new result keeps the configuration it was made with.
    if (configSource)
        merged->setConfig(configSource);
    merged->setName(QStringLiteral("Merge %1").arg(merged->time().toString(Result::timeFormat)));
    return merged;
}
