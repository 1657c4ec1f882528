/*
 * Builds the payload that tells an agent which network to join. Its fields have fixed places, so
 * short values are padded with zeros and long ones cut, with a warning in the trace.
 */
#include "ambclientconnectrequest.h"

#include "ambcontrolwords.h"
#include "base/trace.h"

#include <QDataStream>

static int traceLevel = 1;

// writeRawData() adds no length prefix, which operator<< would do for a QByteArray.
static void writeZeros(QDataStream &out, int size)
{
    const QByteArray zeros(size, '\0');
    out.writeRawData(zeros.constData(), size);
}

AmbClientConnectRequest::AmbClientConnectRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbFuture(this))
{
    // The static makes the registration happen once, with the first request.
    static const int registered = qRegisterMetaType<SixOctetAddressValues>("SixOctetAddressValues");
    Q_UNUSED(registered)
}

quint32 AmbClientConnectRequest::controlWord() const
{
    return AmbControl::CTL_CLNT_CONNECT;
}

QByteArray AmbClientConnectRequest::toByteArray() const
{
    // Latin-1 gives one byte per character, so the limit below counts characters.
    QByteArray ssid = m_ssid.toLatin1();
    if (ssid.size() > SsidFieldSize) {
        SV_TRACE_WARNING << "SSID of" << ssid.size() << "bytes is cut to" << SsidFieldSize;
        ssid.truncate(SsidFieldSize);
    }
    const int bssidCount = qMin(m_bssids.size(), int(MaxBssids));
    if (bssidCount < m_bssids.size()) {
        SV_TRACE_WARNING << m_bssids.size() << "BSSIDs listed; sending the first" << MaxBssids;
    }

    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << m_index << quint32(m_connectFlag) << quint32(m_connectType);
    out.writeRawData(ssid.constData(), ssid.size());
    // The padding keeps the length word at offset 44.
    writeZeros(out, SsidFieldSize - ssid.size());
    out << quint32(ssid.size());
    for (int i = 0; i < bssidCount; ++i) {
        const QByteArray octets = m_bssids.at(i).toBytes();
        out.writeRawData(octets.constData(), octets.size());
    }
    writeZeros(out, (MaxBssids - bssidCount) * SixOctetAddress::Size);
    out << quint32(bssidCount) << m_rssi << m_connectTimeout << m_attempts;
    // With six octets per BSSID, 12 + 32 + 4 + 96 + 16 = 160 bytes are written so far, leaving 512
    // zeros.
    writeZeros(out, PayloadSize - payload.size());
    return payload;
}
