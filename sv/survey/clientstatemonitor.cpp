/*
 * Keeps a set of client pointers and turns it into station records on request; a destroyed client
 * removes itself.
 */
#include "clientstatemonitor.h"

#include "engine/client.h"
#include "clientstation.h"

ClientStateMonitor::ClientStateMonitor(QObject *parent) : QObject(parent)
{
}

void ClientStateMonitor::addClient(Client *client)
{
    if (!client)
        return;
    // Connected at the first insertion only, so a client added twice has one handler.
    if (!m_clients.contains(client))
        connect(client, &QObject::destroyed, this, [this, client] { m_clients.remove(client); });
    m_clients.insert(client);
}

void ClientStateMonitor::addStations()
{
    for (Client *client : qAsConst(m_clients))
        emit addStation(newStation(*client));
}
