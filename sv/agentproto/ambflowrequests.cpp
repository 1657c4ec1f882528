/*
 * Builds the requests that act on an existing flow. They differ in their control word, and only
 * the start request here adds a payload; the flow number is kept in the shared base for the
 * header.
 */
#include "ambflowrequests.h"

#include "ambcontrolwords.h"

#include <QDataStream>

AmbFlowRequest::AmbFlowRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbFuture(this))
{
}

AmbFlowStartRequest::AmbFlowStartRequest(QObject *parent)
    : AmbFlowRequest(parent)
{
}

quint32 AmbFlowStartRequest::controlWord() const
{
    return AmbControl::CTL_TX_STRT;
}

QByteArray AmbFlowStartRequest::toByteArray() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << m_payload << m_payloadSize << m_rate << m_numFrames;
    // The stream writes straight into bytes, so its size is already 16 after four words and 64
    // zeros bring it to 80.
    bytes.append(PayloadSize - bytes.size(), '\0');
    return bytes;
}

AmbFlowStopRequest::AmbFlowStopRequest(QObject *parent)
    : AmbFlowRequest(parent)
{
}

quint32 AmbFlowStopRequest::controlWord() const
{
    return AmbControl::CTL_TX_STOP;
}

AmbFlowDisconnectRequest::AmbFlowDisconnectRequest(QObject *parent)
    : AmbFlowRequest(parent)
{
}

quint32 AmbFlowDisconnectRequest::controlWord() const
{
    return AmbControl::CTL_DISCONNECT;
}

AmbFlowDestroyRequest::AmbFlowDestroyRequest(QObject *parent)
    : AmbFlowRequest(parent)
{
}

quint32 AmbFlowDestroyRequest::controlWord() const
{
    return AmbControl::CTL_FLOW_DES;
}
