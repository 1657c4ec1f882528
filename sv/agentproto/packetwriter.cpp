/*
 * Writes datagrams to a pcap file that createFile() must open first. Each write call builds a
 * 42-byte frame header from the socket's addresses and ports, then writePacket() adds the record
 * header, clips the data to the snap length and flushes. Sockets are numbered as they appear, and
 * the number goes into the made-up MAC addresses so that their traffic can be told apart.
 */
#include "packetwriter.h"

#include "base/trace.h"

#include <QDataStream>
#include <QFile>
#include <QHostAddress>

static int traceLevel = 1;

static constexpr quint16 DefaultPort = 18100;

// An address with no IPv4 form gives 0, since the frame header has room for IPv4 only.
static quint32 ipv4Value(const QHostAddress &address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? value : 0;
}

// The pcap magic number and the network headers both depend on this byte order.
static QDataStream &bigEndian(QDataStream &stream)
{
    stream.setByteOrder(QDataStream::BigEndian);
    return stream;
}

PacketWriter::PacketWriter(QObject *parent)
    : QObject(parent), m_file(new QFile(this))
{
}

PacketWriter::PacketWriter(const QString &name, QObject *parent)
    : PacketWriter(parent)
{
    createFile(name);
}

void PacketWriter::createFile(const QString &name)
{
    // An open file is never replaced. A failed open leaves it closed, so another name can be
    // tried.
    if (m_file->isOpen()) {
        SV_TRACE_WARNING << objectName() << "packet file already created";
        return;
    }
    m_file->setFileName(name);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SV_TRACE_WARNING << objectName() << "unable to open file for writing" << name;
        return;
    }
    QDataStream out(m_file);
    // The 24-byte pcap file header: magic, version 2.4, time zone and accuracy 0, snap length, and
    // link type 1 for Ethernet.
    bigEndian(out) << quint32(0xA1B2C3D4) << quint16(2) << quint16(4) << qint32(0) << quint32(0)
                   << quint32(SnapLength) << quint32(1);
    m_file->flush();
}

void PacketWriter::writeSent(const QByteArray &payload, QAbstractSocket *sock)
{
    writePacket(QDateTime::currentDateTime(), frameHeader(Sent, payload.size(), sock), payload);
}

void PacketWriter::writeSent(const QByteArray &payload)
{
    writeSent(payload, nullptr);
}

void PacketWriter::writeReceived(const QByteArray &payload, QAbstractSocket *sock)
{
    writePacket(QDateTime::currentDateTime(), frameHeader(Received, payload.size(), sock), payload);
}

void PacketWriter::writeReceived(const QByteArray &payload)
{
    writeReceived(payload, nullptr);
}

void PacketWriter::writePacket(const QDateTime &ts, const QByteArray &header, const QByteArray &payload)
{
    if (!m_file->isOpen()) {
        SV_TRACE_WARNING << objectName() << "packet file has not been created";
        return;
    }
    const QByteArray frameHeader = header.left(SnapLength);
    // Header and data share the snap length: with a 42-byte header at most 65493 payload bytes are
    // kept, while the record still states the full length.
    const QByteArray data = payload.left(SnapLength - frameHeader.size());
    const qint64 wireLength = qint64(header.size()) + payload.size();
    const qint64 msecs = ts.toMSecsSinceEpoch();

    QDataStream out(m_file);
    // Seconds, then microseconds: 1234567 ms becomes 1234 and 567000.
    bigEndian(out) << quint32(msecs / 1000) << quint32((msecs % 1000) * 1000)
                   << quint32(qMin<qint64>(wireLength, SnapLength)) << quint32(wireLength);
    out.writeRawData(frameHeader.constData(), frameHeader.size());
    out.writeRawData(data.constData(), data.size());
    m_file->flush();
}

QByteArray PacketWriter::frameHeader(Direction direction, int datagramSize, QAbstractSocket *sock)
{
    const quint32 identity = socketIdentity(sock);
    // Without a socket both ends are the local host on the default port.
    quint32 localAddress = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
    quint32 peerAddress = localAddress;
    quint16 localPort = DefaultPort;
    quint16 peerPort = DefaultPort;
    if (sock) {
        localAddress = ipv4Value(sock->localAddress());
        peerAddress = ipv4Value(sock->peerAddress());
        localPort = sock->localPort();
        peerPort = sock->peerPort();
    }
    const bool sent = direction == Sent;

    QByteArray header;
    header.reserve(FrameHeaderSize);
    QDataStream out(&header, QIODevice::WriteOnly);
    // Ethernet takes 14 bytes, IPv4 20 and UDP 8. The lengths follow from that: a 100-byte
    // datagram has an IP length of 128 and a UDP length of 108. Addresses and ports swap with the
    // direction, so the local end is the source of what was sent.
    bigEndian(out) << quint16(sent ? 0x0202 : 0x0201) << identity        // destination MAC
                   << quint16(sent ? 0x0201 : 0x0202) << identity        // source MAC
                   << quint16(0x0800)                                     // IPv4
                   << quint16(0x4500) << quint16(datagramSize + 28) << quint16(0) << quint16(0x4000)
                   << quint8(64) << quint8(17) << quint16(0)              // TTL, UDP, no checksum
                   << (sent ? localAddress : peerAddress) << (sent ? peerAddress : localAddress)
                   << (sent ? localPort : peerPort) << (sent ? peerPort : localPort)
                   << quint16(datagramSize + 8) << quint16(0);
    return header;
}

quint32 PacketWriter::socketIdentity(QAbstractSocket *sock)
{
    if (!sock)
        return 0;
    auto found = m_socketIds.constFind(sock);
    if (found != m_socketIds.constEnd())
        return found.value();
    const quint32 identity = ++m_lastSocketId;
    m_socketIds.insert(sock, identity);
    // A later socket may be allocated at the same address and must then get a number of its own.
    connect(sock, &QObject::destroyed, this, [this, sock] { m_socketIds.remove(sock); });
    return identity;
}
