/*
 * Queries an interface's client record with one request, created on first use and given the
 * current index before each send.
 */
#include "ifinfocommand.h"

IfInfoCommand::IfInfoCommand(QObject *parent)
    : InterfaceQueryCommand(parent)
{
}

void IfInfoCommand::decoded(const AmbClient &client)
{
    m_record = client;
}

AmbRequest *IfInfoCommand::prepareRequest()
{
    if (!m_request) {
        m_request = new AmbClientRequest(this);
        connect(m_request->concreteFuture(), &AmbClientFuture::decoded, this, &IfInfoCommand::decoded);
        bindFuture(m_request);
    }
    // Set outside the block above, so a changed index reaches the reused request.
    m_request->setIndex(interfaceIndex());
    return m_request;
}
