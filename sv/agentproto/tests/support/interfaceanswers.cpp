/*
 * Serialises interface, scan and OID answers for tests as big-endian fields. raw() pads or cuts
 * byte fields to a fixed width, so later offsets do not move with the test data. Text lengths and
 * entry counts can be set apart from the data, which lets a test send a false one. withPayload()
 * wraps a finished payload in a datagram with the request's transaction number.
 */
#include "interfaceanswers.h"

#include <QDataStream>

namespace Answer {

namespace {

QDataStream &raw(QDataStream &out, const QByteArray &bytes, int size)
{
    // left() caps the field at size, so the pad count cannot be negative: "lab" in 32 bytes gets
    // 29 zeros. writeRawData() adds no length prefix, unlike streaming a QByteArray.
    QByteArray field = bytes.left(size);
    field.append(size - field.size(), '\0');
    out.writeRawData(field.constData(), size);
    return out;
}

void zeros(QDataStream &out, int size)
{
    raw(out, QByteArray(), size);
}

void textField(QDataStream &out, const QByteArray &text, int size, qint64 length)
{
    raw(out, text, size);
    // A negative length stands for the bytes really written, so a 40-byte text in a 32-byte field
    // reports 32; other values go out as given.
    out << quint32(length < 0 ? qMin(text.size(), size) : length);
}

// BSSID to cipher bits and the 32 zero bytes after them: the stretch both
// interface answers share.
void association(QDataStream &out, const Association &a)
{
    raw(out, a.bssid, 6);
    zeros(out, 2);
    textField(out, a.ssid, 32, a.ssidLength);
    out << a.rssi << a.noise << a.phyBits << a.authBits << a.cipherBits;
    zeros(out, 32);
}

} // namespace

QByteArray withPayload(const AmbMessage &request, quint32 controlWord, const QByteArray &payload)
{
    AmbMessage answer;
    answer.setTransactionNum(request.transactionNum());
    answer.setControlWord(controlWord);
    answer.setVersionField(0x03101F00);
    answer.setPayload(payload);
    return answer.toDatagram();
}

QByteArray addressRecord(const QHostAddress &address)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly); // big-endian
    // IPv4 takes 2 + 2 + 4 + 4 + 12 bytes and IPv6 2 + 2 + 4 + 16, so each branch fills 24.
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        out << quint16(2) << quint16(4) << quint32(0) << address.toIPv4Address();
        zeros(out, 12);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR ipv6 = address.toIPv6Address();
        out << quint16(10) << quint16(16) << quint32(0);
        out.writeRawData(reinterpret_cast<const char *>(ipv6.c), 16);
    } else {
        zeros(out, 24);
    }
    return record;
}

QByteArray ifInfoPayload(const IfInfo &info)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly); // big-endian
    out << info.index << info.type << info.capabilityBits;
    raw(out, info.mac, 6);
    zeros(out, 2);
    out << info.linkSpeed;
    textField(out, info.name, 128, info.nameLength);
    association(out, info.association);
    for (const QHostAddress &address : {info.ipAddress, info.dhcpServer, info.gateway, info.dnsServer})
        raw(out, addressRecord(address), 24);
    out << info.linkState << info.networkState;
    // The fields so far take 356 bytes: 24 up to the link speed, 132 for the name, 96 for the
    // association, 96 for four addresses and 8 for the states. These 248 make 604.
    zeros(out, 248);
    return payload;
}

QByteArray ifChangePayload(quint32 index, quint32 type, const QList<Change> &changes)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly); // big-endian
    out << index << type;
    for (const Change &change : changes) {
        out << change.linkState << change.networkState << change.linkSpeed;
        association(out, change.association);
        out << change.timestamp;
        raw(out, addressRecord(change.ipAddress), 24);
        zeros(out, 16);
    }
    // The 8-byte head and eight changes of 156 bytes make 1256, which leaves 64 zero bytes.
    constexpr int Size = 1320;
    if (payload.size() < Size)
        payload.append(Size - payload.size(), '\0');
    return payload.left(Size);
}

QByteArray scanPagePayload(quint32 total, const QList<ScanEntry> &entries, qint64 count)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly); // big-endian
    out << quint32(0) << total << quint32(count < 0 ? entries.size() : count) << quint32(0);
    for (const ScanEntry &entry : entries) {
        textField(out, entry.ssid, 32, entry.ssidLength);
        raw(out, entry.rates, 16);
        out << quint32(entry.rateCount < 0 ? entry.rates.size() : entry.rateCount);
        raw(out, entry.bssid, 6);
        out << entry.capabilityInfo << entry.rssi << quint32(0) << entry.channel << entry.privacy << entry.mode;
        zeros(out, 64);
    }
    // The 16-byte head and eight entries of 148 bytes make 1200, then 64 zeros. Pass at most eight
    // entries, since a longer payload is not cut.
    constexpr int Size = 1264;
    if (payload.size() < Size)
        payload.append(Size - payload.size(), '\0');
    return payload;
}

QByteArray oidPayload(quint32 index, quint32 code, quint32 length, const QByteArray &value)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly); // big-endian
    // The length word is independent of the value, whose field is 1024 bytes whatever it says.
    out << index << code << length;
    raw(out, value, 1024);
    return payload;
}

} // namespace Answer
