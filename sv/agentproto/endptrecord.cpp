/*
 * Converts endpoint data to and from the server's fixed-size fields. Writers pad and the reader
 * skips unused slots, so later fields keep their offsets whatever the content. The port comes last
 * in an address here, unlike in EndptAddrPort::read(), so the two 24-byte layouts cannot be
 * swapped. Written integers take the byte order the caller set on the stream.
 */
#include "endptrecord.h"

#include "ambpayloadreader.h"

#include <QDataStream>
#include <QtEndian>

namespace EndptRecord {

static constexpr int AddressBytes = 16;

void writeName(QDataStream &out, const QString &name)
{
    QByteArray field = name.toLatin1().left(NameSize - 1);
    // Nothing after an embedded zero is sent; the rest of the field is padded, so a 5-character
    // name gets 123 zeros.
    const int end = field.indexOf('\0');
    if (end >= 0)
        field.truncate(end);
    field.append(NameSize - field.size(), '\0');
    out.writeRawData(field.constData(), field.size());
}

void writeZeros(QDataStream &out, int count)
{
    const QByteArray zeros(count, '\0');
    out.writeRawData(zeros.constData(), zeros.size());
}

void writeAddress(QDataStream &out, const EndptAddrPort &pair)
{
    const QHostAddress &address = pair.address();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        out << quint32(16);
        out.writeRawData(reinterpret_cast<const char *>(bytes.c), AddressBytes);
    } else {
        out << quint32(4);
        out << quint32(address.protocol() == QAbstractSocket::IPv4Protocol ? address.toIPv4Address() : 0);
        // 4 length bytes, 4 address bytes, these 12 zeros and 4 port bytes make 24, the same as
        // the IPv6 form.
        writeZeros(out, AddressBytes - 4);
    }
    out << pair.port();
}

EndptAddrPort readAddress(AmbPayloadReader &in)
{
    const quint32 length = in.word();
    const QByteArray bytes = in.bytes(AddressBytes);
    const quint32 port = in.word();
    // Any other length (0 for none) leaves the address null.
    QHostAddress address;
    // The address bytes are raw, so the IPv4 value is converted by hand: 01 02 03 04 becomes
    // 0x01020304.
    if (length == 4)
        address.setAddress(qFromBigEndian<quint32>(bytes.constData()));
    else if (length == 16)
        address.setAddress(reinterpret_cast<const quint8 *>(bytes.constData()));
    return EndptAddrPort(address, port);
}

EndptArxEntry readRecord(AmbPayloadReader &in)
{
    EndptArxEntry entry;
    QByteArray name = in.bytes(NameSize);
    const int end = name.indexOf('\0');
    if (end >= 0)
        name.truncate(end);
    entry.setBindingTag(QString::fromLatin1(name));
    entry.setEndptId(in.word());
    entry.setEndptType(in.word());
    // Capped at the 8 slots of the record, so a larger count cannot read past them or make the
    // skip below negative.
    const quint32 count = qMin<quint32>(in.word(), MaxPrivateAddresses);
    for (quint32 i = 0; i < count; ++i)
        entry.appendPrivateAddrPort(readAddress(in));
    // A count of 3 skips 5 unused slots, 120 bytes, to reach the public address.
    in.skip(int(MaxPrivateAddresses - count) * AddressSize);
    entry.setPublicAddrPort(readAddress(in));
    return entry;
}

} // namespace EndptRecord
