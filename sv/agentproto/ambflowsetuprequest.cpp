/*
 * Packs the settings of a new flow into the fixed big-endian payload of the set-up request. Two of
 * its words are bit fields shared by several properties, so their setters clear and rewrite their
 * own bits and the getters decode them again. toByteArray then writes the fields in wire order,
 * which must not change.
 */
#include "ambflowsetuprequest.h"

#include "ambcontrolwords.h"

#include <QDataStream>

// The mode word: traffic mode in bits 0-1, end point in bits 2-3.
static constexpr quint32 TrafficModeMask = 0x3;
static constexpr int EndPointShift = 2;
static constexpr quint32 EndPointMask = 0x3 << EndPointShift;

// The flags word: scheduler mode in bit 0; bit 1 set once `chained` was
// written (connect or listen during the set-up), bit 2 when it is true
// (source as soon as connected).
static constexpr quint32 ConstantBitRateFlag = 0x1;
static constexpr quint32 ConnectFlag = 0x2;
static constexpr quint32 StartWhenConnectedFlag = 0x4;

static constexpr int AddressFieldSize = 16;
static constexpr int ReservedTailSize = 64;

AmbFlowSetupRequest::AmbFlowSetupRequest(QObject *parent)
    : AmbFlowRequest(parent)
{
}

quint32 AmbFlowSetupRequest::controlWord() const
{
    return AmbControl::CTL_FLOW_SETUP;
}

AmbFlowSetupRequest::TrafficMode AmbFlowSetupRequest::trafficMode() const
{
    // An unwritten mode reads as Source, but the bits stay 0 and toByteArray sends them as 0.
    switch (m_modeWord & TrafficModeMask) {
    case Sink: return Sink;
    case Loopback: return Loopback;
    default: return Source;
    }
}

void AmbFlowSetupRequest::setTrafficMode(TrafficMode mode)
{
    m_modeWord = (m_modeWord & ~TrafficModeMask) | (quint32(mode) & TrafficModeMask);
}

AmbFlowSetupRequest::EndPoint AmbFlowSetupRequest::endPoint() const
{
    return ((m_modeWord & EndPointMask) >> EndPointShift) == Server ? Server : Client;
}

void AmbFlowSetupRequest::setEndPoint(EndPoint endPoint)
{
    // Replaces bits 2-3 and keeps the traffic mode: Sink (2) with Client (2 << 2 = 8) gives a mode
    // word of 10.
    m_modeWord = (m_modeWord & ~EndPointMask) | ((quint32(endPoint) << EndPointShift) & EndPointMask);
}

AmbFlowSetupRequest::SchedulerMode AmbFlowSetupRequest::schedulerMode() const
{
    return (m_flagsWord & ConstantBitRateFlag) ? ConstantBitRate : VariableBitRate;
}

void AmbFlowSetupRequest::setSchedulerMode(SchedulerMode mode)
{
    m_flagsWord = (m_flagsWord & ~ConstantBitRateFlag) | (mode == ConstantBitRate ? ConstantBitRateFlag : 0);
}

bool AmbFlowSetupRequest::chained() const
{
    return m_flagsWord & StartWhenConnectedFlag;
}

void AmbFlowSetupRequest::setChained(bool chained)
{
    // Clears both bits first, so going from true to false leaves 0x2 rather than 0x6. The
    // scheduler bit is kept: a constant bit rate with chained true gives 0x7.
    m_flagsWord &= ~(ConnectFlag | StartWhenConnectedFlag);
    m_flagsWord |= chained ? ConnectFlag | StartWhenConnectedFlag : ConnectFlag;
}

QByteArray AmbFlowSetupRequest::toByteArray() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // The payload adds up to 132 bytes: five words (20), the address length (4), the address field
    // (16), seven words (28) and the reserved tail (64).
    out << m_rxFlowNumber << m_modeWord << m_bindPort << quint32(m_bindLevel) << m_remotePort;

    QByteArray address(AddressFieldSize, '\0');
    // An address that is neither IPv4 nor IPv6, such as one never set, goes out as length 4 with
    // sixteen zero bytes.
    quint32 addressLength = 4;
    if (m_remoteAddress.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR ipv6 = m_remoteAddress.toIPv6Address();
        address = QByteArray(reinterpret_cast<const char *>(ipv6.c), AddressFieldSize);
        addressLength = AddressFieldSize;
    } else if (m_remoteAddress.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 ipv4 = m_remoteAddress.toIPv4Address();
        for (int i = 0; i < 4; ++i)
            address[i] = char(ipv4 >> (24 - 8 * i));
    }
    out << addressLength;
    // Raw writing is needed because streaming a QByteArray with << would put a length word of its
    // own in front.
    out.writeRawData(address.constData(), address.size());

    out << m_dscp << m_flagsWord << m_index << m_payload << m_payloadSize << m_rate << m_numFrames;
    bytes.append(ReservedTailSize, '\0');
    return bytes;
}
