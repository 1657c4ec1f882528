#pragma once

#include "document/devicerecord.h"

#include <QStringList>

// The periodic status refresh, walked over the project's devices in the GUI thread:
// every reserved bridge is asked to refresh except those named in `excluded` (the
// ecosystem devices whose background traffic runs) and the devices associated with
// a reserved ecosystem device or ecosystem-capable agent, whose sessions must not
// be disturbed. Returns the bridges asked.
DeviceRecordList refreshReservedDevices(const DeviceRecordList &devices, QStringList excluded);
