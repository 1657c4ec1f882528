#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>

class QDataStream;

// A host address with a 32-bit port.
class EndptAddrPort
{
public:
    // The size of the address record in agent answers.
    static constexpr int RecordSize = 24;

    EndptAddrPort() = default;
    EndptAddrPort(const QHostAddress &address, quint32 port) : m_address(address), m_port(port) {}

    QHostAddress address() const { return m_address; }
    void setAddress(const QHostAddress &address) { m_address = address; }
    quint32 port() const { return m_port; }
    void setPort(quint32 port) { m_port = port; }

    // Reads one 24-byte address record from a big-endian stream: family 2
    // (IPv4) or 10 (IPv6); any other family gives a null address and port 0.
    // Always consumes 24 bytes.
    static EndptAddrPort read(QDataStream &in);

    bool operator==(const EndptAddrPort &other) const
    {
        return m_address == other.m_address && m_port == other.m_port;
    }
    bool operator!=(const EndptAddrPort &other) const { return !(*this == other); }

private:
    QHostAddress m_address;
    quint32 m_port = 0;
};

// Hashes like a Qt pair of the address and the port.
uint qHash(const EndptAddrPort &key, uint seed = 0);

Q_DECLARE_METATYPE(EndptAddrPort)
