/*
 * Binds a command to a client through a replaceable reference and remembers the signal connections
 * made while it waits, so that they can be dropped together.
 */
#include "clienttask.h"

#include "engine/client.h"

#include "base/notice.h"

ClientTask::ClientTask(QObject *parent) : Command(parent)
{
}

void ClientTask::setClientReference(ClientReference *reference)
{
    // The old reference is disconnected first, so that the loss of a client no longer bound cannot
    // end this task. Passing null just unbinds.
    if (m_reference)
        disconnect(m_reference, &ClientReference::clientLost, this, &ClientTask::clientLost);
    m_reference = reference;
    if (reference)
        connect(reference, &ClientReference::clientLost, this, &ClientTask::clientLost);
}

Client *ClientTask::client() const
{
    return m_reference ? m_reference->client() : nullptr;
}

QString ClientTask::clientName() const
{
    if (Client *live = client())
        return live->displayName();
    return m_reference ? m_reference->name() : QString();
}

QString ClientTask::clientSsid() const
{
    Client *live = client();
    return live ? live->ssid() : QString();
}

void ClientTask::failWithoutClient(const QString &text)
{
    const QString remembered = m_reference ? m_reference->name() : QString();
    ::Error() << text << (remembered.isEmpty() ? QString() : QStringLiteral(" - ") + remembered);
    setStatusAndError(QStringLiteral("no client"));
}

void ClientTask::stopListening()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ClientTask::clientLost()
{
    // Connections are dropped even when the task is idle; only an active task is told, and by then
    // it no longer listens.
    stopListening();
    if (isActive())
        onClientLost();
}
