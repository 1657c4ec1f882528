#pragma once

#include "document/devicerecord.h"

#include <QList>
#include <QString>

class DeviceBridge;

// What the Agents & Devices page decides about a device and the stationary server it
// is paired with, apart from the rows that show it.
namespace DevicePairing {

// The "Stationary Server" placeholder of a mobile agent that needs no server.
QString wifiScanOnly();

// A device and its server, as the decisions below see them.
struct Pair
{
    DeviceRecord::Role role = DeviceRecord::Survey;
    QString alias;
    bool hasServer = false;
    QString serverAlias;
    bool serverConnected = false; // reserved
};
Pair pairOf(const DeviceBridge *device);

// The server a client's "Stationary Server" cell names: the first of servers with that
// alias; none for an empty cell or the placeholder.
DeviceBridge *serverNamed(const QString &serverText, const QList<DeviceBridge *> &servers);

// Why a client may not connect now (its server is not connected), as an error text;
// empty when it may.
QString connectRefusal(const Pair &pair);

// The warning once a device is connected, about a missing or unconnected server;
// empty when the pairing is sound.
QString pairingWarning(const Pair &pair);

// Whether "Connect All" connects the client once a server is connected: it has no
// server, or its server is connected.
bool followsServers(const Pair &pair);

// How a request settles: the device's mapped state against the state asked for.
enum class Outcome { Connected, Disconnected, Failed };
Outcome settled(const QString &requested, const QString &mapped);

} // namespace DevicePairing
