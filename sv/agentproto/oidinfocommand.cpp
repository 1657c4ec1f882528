/*
 * Queries one OID through a request that is created once and reused for later executions.
 */
#include "oidinfocommand.h"

OidInfoCommand::OidInfoCommand(QObject *parent)
    : InterfaceQueryCommand(parent)
{
}

void OidInfoCommand::decoded(const AmbOid &oid)
{
    m_record = oid;
}

AmbRequest *OidInfoCommand::prepareRequest()
{
    if (!m_request) {
        m_request = new AmbOidRequest(this);
        connect(m_request->concreteFuture(), &AmbOidFuture::decoded, this, &OidInfoCommand::decoded);
        bindFuture(m_request);
    }
    // Index and code are both refreshed, as either may have changed since the last send.
    m_request->setIndex(interfaceIndex());
    m_request->setCode(m_code);
    return m_request;
}
