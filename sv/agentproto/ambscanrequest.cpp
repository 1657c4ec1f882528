/*
 * Supplies the scan request's control word and a plain future, owned as its child.
 */
#include "ambscanrequest.h"

#include "ambcontrolwords.h"

AmbScanRequest::AmbScanRequest(QObject *parent)
    : AmbIndexRequest(parent), m_future(new AmbFuture(this))
{
}

quint32 AmbScanRequest::controlWord() const
{
    return AmbControl::CTL_SCAN_REQ;
}
