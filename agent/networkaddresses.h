#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

namespace svagent {

// What the launcher's window shows of one network interface.
struct Adapter
{
    bool up = false;
    QList<QHostAddress> addresses;
};

using AdapterSource = std::function<QList<Adapter>()>;

// This machine's interfaces, in the system's order.
QList<Adapter> systemAdapters();

// The IPv4 addresses of the adapters that are up, except 127.0.0.1, joined with
// "<br>"; with more than one, followed by the warning that only one should be left.
QString addressListText(const QList<Adapter> &adapters);

// Writes every interface and its addresses to the debug output.
void dumpInterfaces();

} // namespace svagent
