/*
 * Decides what to tell the user about a device and its stationary server. pairOf() takes a
 * snapshot of both, and the rules work on that copy alone, so it must be taken anew after a state
 * change. An empty text from a rule means there is no objection.
 */
#include "devicepairing.h"

#include "devicebridge.h"

namespace DevicePairing {

QString wifiScanOnly()
{
    return QStringLiteral("<WiFi scan only>");
}

Pair pairOf(const DeviceBridge *device)
{
    Pair pair;
    pair.role = device->role();
    pair.alias = device->alias();
    if (const DeviceRecord *server = device->associatedDevice()) {
        pair.hasServer = true;
        pair.serverAlias = server->alias();
        // A server record that is not a DeviceBridge counts as not connected.
        const auto *bridge = qobject_cast<const DeviceBridge *>(server);
        pair.serverConnected = bridge && bridge->isReserved();
    }
    return pair;
}

DeviceBridge *serverNamed(const QString &serverText, const QList<DeviceBridge *> &servers)
{
    // The scan-only entry is a choice without a server, so it is ruled out before aliases are
    // compared.
    if (serverText.isEmpty() || serverText == wifiScanOnly())
        return nullptr;
    for (DeviceBridge *server : servers) {
        // With duplicate aliases the first in the list wins.
        if (server->alias() == serverText)
            return server;
    }
    return nullptr;
}

QString connectRefusal(const Pair &pair)
{
    if (pair.role == DeviceRecord::Stationary || !pair.hasServer || pair.serverConnected)
        return {};
    return pair.serverAlias + QStringLiteral(" is not connected. Failed to connect ") + pair.alias +
           QStringLiteral(".");
}

QString pairingWarning(const Pair &pair)
{
    // Other roles may work without a server; an Ecosystem device needs one.
    if (pair.role != DeviceRecord::Ecosystem) {
        if (pair.hasServer && !pair.serverConnected)
            return QStringLiteral("Stationary Server ") + pair.serverAlias +
                   QStringLiteral(" is not connected. Please connect it first before running assessment.");
        return {};
    }
    if (!pair.hasServer)
        return pair.alias + QStringLiteral(" doesn't have a connection to a Stationary Server. ") +
               QStringLiteral("Please select and connect a Stationary Server to start the Ecosystem traffic.");
    if (!pair.serverConnected)
        return QStringLiteral("Stationary Server ") + pair.serverAlias +
               QStringLiteral(" is not connected. Please connect it to start the Ecosystem traffic.");
    return {};
}

bool followsServers(const Pair &pair)
{
    return !pair.hasServer || pair.serverConnected;
}

// Call it once the state has come to rest: requested Connected with mapped Connecting already
// gives Failed.
Outcome settled(const QString &requested, const QString &mapped)
{
    if (requested != mapped)
        return Outcome::Failed;
    return mapped == QLatin1String("Connected") ? Outcome::Connected : Outcome::Disconnected;
}

} // namespace DevicePairing
