/*
 * Creates the client state request at the first execution, then only refreshes its interface index
 * and sends it again.
 */
#include "ifchangeinfocommand.h"

IfChangeInfoCommand::IfChangeInfoCommand(QObject *parent)
    : InterfaceQueryCommand(parent)
{
}

void IfChangeInfoCommand::decoded(const AmbClientState &state)
{
    m_record = state;
}

AmbRequest *IfChangeInfoCommand::prepareRequest()
{
    if (!m_request) {
        m_request = new AmbClientStateRequest(this);
        // Connected once, at creation; connecting at every execution would deliver each answer
        // several times.
        connect(m_request->concreteFuture(), &AmbClientStateFuture::decoded, this, &IfChangeInfoCommand::decoded);
        bindFuture(m_request);
    }
    m_request->setIndex(interfaceIndex());
    return m_request;
}
