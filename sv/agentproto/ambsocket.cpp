/*
 * Wraps one QUdpSocket and moves whole datagrams between it and AmbMessage objects. A call to
 * connectToHost() binds a local port and then sets the peer; after that sendMessage() turns one
 * message into one datagram, and readyRead drives the receive loop, which emits recvMessage() for
 * each valid message. Both directions hand the raw bytes to the packet writer, if one is set,
 * before it is known whether the send works or the message is valid. State and address queries go
 * straight to the wrapped socket.
 */
#include "ambsocket.h"

#include "base/trace.h"

#include <QPointer>
#include <QUdpSocket>

// Shared by all sockets but private to this file: setTraceLevel() leaves the equally named
// variables of other files alone.
static int traceLevel = 1;

void AmbSocket::setTraceLevel(int level)
{
    traceLevel = level;
}

AmbSocket::AmbSocket(QObject *parent)
    : QObject(parent), m_udp(new QUdpSocket(this))
{
    static int counter = 0;
    static const int registered = qRegisterMetaType<QAbstractSocket::SocketError>();
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("ambp::sock%1").arg(++counter));

    connect(m_udp, &QAbstractSocket::errorOccurred, this, &AmbSocket::handleError);
    connect(m_udp, &QAbstractSocket::connected, this, &AmbSocket::connected);
    connect(m_udp, &QAbstractSocket::disconnected, this, &AmbSocket::disconnected);
    connect(m_udp, &QIODevice::readyRead, this, &AmbSocket::readPendingDatagrams);
}

bool AmbSocket::isConnected() const
{
    return m_udp->state() == QAbstractSocket::ConnectedState;
}

// Not the opposite of isConnected(): a socket that is bound or still connecting is neither.
bool AmbSocket::isDisconnected() const
{
    return m_udp->state() == QAbstractSocket::UnconnectedState;
}

QHostAddress AmbSocket::localAddress() const
{
    return m_udp->localAddress();
}

quint16 AmbSocket::localPort() const
{
    return m_udp->localPort();
}

QHostAddress AmbSocket::peerAddress() const
{
    return m_udp->peerAddress();
}

quint16 AmbSocket::peerPort() const
{
    return m_udp->peerPort();
}

QString AmbSocket::peerName() const
{
    return m_udp->peerName();
}

QAbstractSocket::SocketError AmbSocket::error() const
{
    return m_udp->error();
}

QString AmbSocket::errorString() const
{
    return m_udp->errorString();
}

void AmbSocket::connectToHost(const QHostAddress &address, quint16 port)
{
    SV_TRACE_DEBUG << objectName() << "connect to" << address.toString() << port;
    if (!isDisconnected()) {
        // A bound socket cannot be bound again: the connection stays as it is.
        SV_TRACE_WARNING << objectName() << "trying to connect when not disconnected.";
        return;
    }
    // The local address must be of the peer's IP family, or the bound socket could not reach it.
    // Port 0 lets the system choose a free one.
    const QHostAddress any(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                : QHostAddress::AnyIPv4);
    if (!m_udp->bind(any, 0))
        return;
    m_udp->connectToHost(address, port, QIODevice::ReadWrite);
}

void AmbSocket::disconnectFromHost()
{
    SV_TRACE_DEBUG << objectName() << "disconnect from" << peerName();
    m_udp->disconnectFromHost();
}

void AmbSocket::sendMessage(const AmbMessage &message)
{
    SV_TRACE_DETAIL << objectName() << "SEND >>>>>" << message;
    if (!isConnected()) {
        SV_TRACE_WARNING << objectName() << "trying to send when not connected";
    }
    const QByteArray datagram = message.toDatagram();
    if (m_packetWriter)
        m_packetWriter->writeSent(datagram, m_udp);
    // write() returns -1 on failure, which no size equals, so this test catches failed and short
    // writes alike.
    if (m_udp->write(datagram) != datagram.size()) {
        SV_TRACE_ERROR << objectName() << "failed to send all bytes.";
    }
}

void AmbSocket::readPendingDatagrams()
{
    if (!m_udp->hasPendingDatagrams()) {
        // An ICMP error wakes the socket without a datagram; reading it re-arms
        // the notifier, or later datagrams would never be signalled.
        char discard;
        m_udp->readDatagram(&discard, 1);
        return;
    }
    // readyRead is not repeated while datagrams wait unread, so one call goes on until none is
    // left. The connection is checked on each pass because a receiver of recvMessage() may have
    // closed it.
    while (isConnected() && m_udp->hasPendingDatagrams()) {
        QByteArray datagram(int(qMax<qint64>(m_udp->pendingDatagramSize(), 0)), '\0');
        const qint64 size = m_udp->readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            break;
        datagram.truncate(int(size));
        if (m_packetWriter)
            m_packetWriter->writeReceived(datagram, m_udp);
        const AmbMessage message(datagram);
        SV_TRACE_DETAIL << objectName() << "RECV <<<<<" << message;
        if (message.isValid()) {
            // A receiver may delete this socket's owner while it handles the answer.
            const QPointer<AmbSocket> alive(this);
            emit recvMessage(message);
            // The loop condition reads m_udp, a member of this object, so after a deletion the
            // whole method must end and not just this pass.
            if (!alive)
                return;
        }
    }
}

void AmbSocket::handleError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::ConnectionRefusedError || error == QAbstractSocket::TemporaryError) {
        // An agent that is not (yet) listening: resending and the timeout cover it.
        SV_TRACE_DEBUG << objectName() << "transient socket error:" << m_udp->errorString();
        // socketError() is not emitted for these two, though error() and errorString() still
        // report them.
        return;
    }
    SV_TRACE_ERROR << objectName() << m_udp->errorString();
    emit socketError(error);
}
