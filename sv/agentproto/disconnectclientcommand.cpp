/*
 * Owns one disconnect request, binds its future once and reuses it for each run; after a run,
 * reset() reopens the setters.
 */
#include "disconnectclientcommand.h"

DisconnectClientCommand::DisconnectClientCommand(QObject *parent)
    : ProtocolCommand(parent), m_request(new AmbClientDisconnectRequest(this))
{
    bindFuture(m_request);
}

void DisconnectClientCommand::setIndex(quint32 index)
{
    if (isReady())
        m_request->setIndex(index);
}

void DisconnectClientCommand::setReason(quint32 reason)
{
    if (isReady())
        m_request->setReason(reason);
}
