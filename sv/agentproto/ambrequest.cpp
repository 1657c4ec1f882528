/*
 * Provides the defaults a request sends unless it overrides them: token 0, flow number 0 and no
 * payload.
 */
#include "ambrequest.h"

#include "ambfuture.h"

AmbRequest::AmbRequest(QObject *parent)
    : QObject(parent)
{
}

quint32 AmbRequest::reserveToken() const
{
    return 0;
}

quint32 AmbRequest::flowNum() const
{
    return 0;
}

QByteArray AmbRequest::toByteArray() const
{
    return QByteArray();
}
