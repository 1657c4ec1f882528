/*
 * The work takes two passes over the same list, because a partner may stand before the ecosystem
 * device that shields it: the first completes the exclusion list, the second refreshes the
 * reserved bridges not named there.
 */
#include "devicerefresh.h"

#include "base/trace.h"
#include "devicebridge.h"

static int traceLevel = 1;

DeviceRecordList refreshReservedDevices(const DeviceRecordList &devices, QStringList excluded)
{
    for (DeviceRecord *record : devices) {
        auto *bridge = qobject_cast<DeviceBridge *>(record);
        DeviceRecord *partner = bridge ? bridge->associatedDevice() : nullptr;
        if (!bridge || !bridge->isReserved() || !partner)
            continue;
        // Exclusion goes by alias, so bridges that share an excluded alias are left out together.
        if ((bridge->hasEcosystemCapability() || bridge->role() == DeviceRecord::Ecosystem)
            && !excluded.contains(partner->alias()))
            excluded.append(partner->alias());
    }
    DeviceRecordList asked;
    for (DeviceRecord *record : devices) {
        auto *bridge = qobject_cast<DeviceBridge *>(record);
        if (!bridge || !bridge->isReserved() || excluded.contains(bridge->alias()))
            continue;
        SV_TRACE_DEBUG << "refresh" << bridge->objectName();
        bridge->refresh();
        asked.append(bridge);
    }
    return asked;
}
