#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>

class QFile;

// Copies agent datagrams into a classic pcap file, each wrapped in made-up
// Ethernet, IPv4 and UDP headers so that capture viewers dissect it. The file
// is flushed after every record.
class PacketWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int FrameHeaderSize = 42;
    static constexpr int SnapLength = 65535;

    explicit PacketWriter(QObject *parent = nullptr);
    PacketWriter(const QString &name, QObject *parent = nullptr);

public slots:
    void createFile(const QString &name);
    void writeSent(const QByteArray &payload, QAbstractSocket *sock);
    void writeSent(const QByteArray &payload);
    void writeReceived(const QByteArray &payload, QAbstractSocket *sock);
    void writeReceived(const QByteArray &payload);
    void writePacket(const QDateTime &ts, const QByteArray &header, const QByteArray &payload);

private:
    enum Direction { Sent, Received };

    QByteArray frameHeader(Direction direction, int datagramSize, QAbstractSocket *sock);
    // 1, 2, ... in the order sockets are first seen; 0 for no socket.
    quint32 socketIdentity(QAbstractSocket *sock);

    QFile *m_file;
    QHash<QAbstractSocket *, quint32> m_socketIds;
    quint32 m_lastSocketId = 0;
};
