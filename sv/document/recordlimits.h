#pragma once

#include "devicerecord.h"

#include <QString>

class AccessPoint;
class Config;
class Station;
class QXmlStreamReader;

// What a project file may hold beyond well-formed XML: the names, numbers and
// records the program's own editors produce. A file that holds anything else is
// refused with the first reason found; nothing is clamped or dropped, so that no
// value changes behind the user's back. Saving applies the same checks before the
// file is touched, so that what the program writes it reads back.

// A device's name, as the Devices page's name editor takes it.
constexpr int maxDeviceNameLength = 64;
// Names and short texts that no editor limits (assessments, configurations,
// networks, host types, SLA texts): far above any real one, short enough to show.
constexpr int maxNameLength = 256;
// An assessment's station: a device name with the address and port of its agent.
constexpr int maxStationNameLength = maxDeviceNameLength + maxNameLength + 8;
// Free texts: a configuration's test description.
constexpr int maxFreeTextLength = 65536;
// An SSID, in bytes of UTF-8.
constexpr int maxSsidBytes = 32;

// How many records of a role the Devices page creates, and what it calls them.
struct DeviceRoleLimit
{
    const char *text;
    int limit;
};
DeviceRoleLimit deviceRoleLimit(DeviceRecord::Role role);

// Why `text`, the `what` of a file, is longer than `limit` characters; empty when
// it is not.
QString tooLongText(const QString &what, const QString &text, int limit);

// Why a record or configuration is none the editors produce; empty when it is one.
QString deviceRecordRefusal(const DeviceRecord &record);
QString configRefusal(const Config &config);
QString stationRefusal(const Station &station);
QString accessPointRefusal(const AccessPoint &accessPoint);
QString assessmentNameRefusal(const QString &name);
QString areaNamesRefusal(const QString &drawingName, const QString &unitName);
// Why `count` records of the role are more than a project holds; empty when they
// are not.
QString deviceCountRefusal(DeviceRecord::Role role, int count);

// Stops the reading with `refusal`, when there is one and no error before it.
void refuseRead(QXmlStreamReader &reader, const QString &refusal);
