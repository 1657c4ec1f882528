/*
 * Supplies the release request's control word and a plain future, owned as its child.
 */
#include "ambreleaserequest.h"

#include "ambcontrolwords.h"

AmbReleaseRequest::AmbReleaseRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbFuture(this))
{
}

quint32 AmbReleaseRequest::controlWord() const
{
    return AmbControl::CTL_RLS_REQ;
}
