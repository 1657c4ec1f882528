/*
 * Builds the message that makes an agent's interface leave its network; the payload is eight
 * bytes, and the future for the answer is a child of the request.
 */
#include "ambclientdisconnectrequest.h"

#include "ambcontrolwords.h"

#include <QDataStream>

AmbClientDisconnectRequest::AmbClientDisconnectRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbFuture(this))
{
}

quint32 AmbClientDisconnectRequest::controlWord() const
{
    return AmbControl::CTL_CLNT_DISCONNECT;
}

QByteArray AmbClientDisconnectRequest::toByteArray() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << m_index << m_reason;
    return payload;
}
