#pragma once

#include "ambmessage.h"
#include "packetwriter.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QUdpSocket;

// The main program's UDP conversation with one agent or with the reservation
// & relay server: a connected socket that sends messages and emits every valid
// message it receives. Every datagram goes to the packet writer when one is set.
class AmbSocket : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected)
    Q_PROPERTY(bool isDisconnected READ isDisconnected)
    Q_PROPERTY(QHostAddress localAddress READ localAddress)
    Q_PROPERTY(quint16 localPort READ localPort)
    Q_PROPERTY(QHostAddress peerAddress READ peerAddress)
    Q_PROPERTY(quint16 peerPort READ peerPort)
    Q_PROPERTY(QString peerName READ peerName)
    Q_PROPERTY(QAbstractSocket::SocketError error READ error)
    Q_PROPERTY(QString errorString READ errorString)
    Q_PROPERTY(PacketWriter *packetWriter READ packetWriter WRITE setPacketWriter)

public:
    static constexpr quint16 DefaultPort = 18100;

    explicit AmbSocket(QObject *parent = nullptr);

    // The trace level of every socket (1 at start): the lines of each datagram sent and
    // received ("SEND >>>>>", "RECV <<<<<") are written only above 1.
    static void setTraceLevel(int level);

    bool isConnected() const;
    bool isDisconnected() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    QString peerName() const;
    QAbstractSocket::SocketError error() const;
    QString errorString() const;
    PacketWriter *packetWriter() const { return m_packetWriter; }
    void setPacketWriter(PacketWriter *writer) { m_packetWriter = writer; }

signals:
    void connected();
    void disconnected();
    void recvMessage(const AmbMessage &msg);
    void socketError(QAbstractSocket::SocketError error);

public slots:
    void connectToHost(const QHostAddress &address, quint16 port = DefaultPort);
    void disconnectFromHost();
    void sendMessage(const AmbMessage &message);

private slots:
    void readPendingDatagrams();
    void handleError(QAbstractSocket::SocketError error);

private:
    QUdpSocket *m_udp;
    QPointer<PacketWriter> m_packetWriter;
};
