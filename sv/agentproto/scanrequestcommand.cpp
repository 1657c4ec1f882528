/*
 * Builds one scan request lazily, binds its future once and refreshes the interface index at each
 * preparation.
 */
#include "scanrequestcommand.h"

ScanRequestCommand::ScanRequestCommand(QObject *parent)
    : ProtocolCommand(parent)
{
}

AmbRequest *ScanRequestCommand::prepareRequest()
{
    if (!m_request) {
        m_request = new AmbScanRequest(this);
        bindFuture(m_request);
    }
    m_request->setIndex(m_index);
    return m_request;
}
