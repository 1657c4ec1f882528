/*
 * Ties a reference to one Client object and keeps copies of its identity, against which
 * matchClient() checks a candidate before it rebinds through setClient().
 */
#include "clientreference.h"

#include "client.h"

ClientReference::ClientReference(QObject *parent) : QObject(parent)
{
}

void ClientReference::setClient(Client *client)
{
    if (m_client != client) {
        if (m_client)
            disconnect(m_client, &QObject::destroyed, this, &ClientReference::onClientDestroyed);
        m_client = client;
        connect(client, &QObject::destroyed, this, &ClientReference::onClientDestroyed);
    }
    // Copied again even for the object already bound, as its record may have been filled since the
    // last call.
    m_name = client->displayName();
    m_index = client->index();
    m_type = client->type();
    m_macAddress = client->macAddress();
    m_ipAddress = client->ipAddress();
}

void ClientReference::matchClient(Client *client)
{
    if (client && client->index() == m_index && client->type() == m_type && client->macAddress() == m_macAddress
        && client->ipAddress() == m_ipAddress)
        setClient(client);
}

// Only the bound object is watched: a rebind lets go of the earlier one.
void ClientReference::onClientDestroyed()
{
    emit clientLost();
}
