/*
 * Decodes address records from agent answers and hashes address and port pairs for use as QHash
 * keys.
 */
#include "endptaddrport.h"

#include <QDataStream>
#include <QHash>

static constexpr quint16 FamilyIPv4 = 2;
static constexpr quint16 FamilyIPv6 = 10;
static constexpr int AddressAreaSize = 16;

EndptAddrPort EndptAddrPort::read(QDataStream &in)
{
    quint16 family = 0;
    // Read only to move past it; the family decides the address size.
    quint16 length = 0;
    quint32 port = 0;
    in >> family >> length >> port;

    EndptAddrPort record;
    if (family == FamilyIPv4) {
        quint32 ipv4 = 0;
        in >> ipv4;
        // 8 header bytes, 4 address bytes and these 12 make the full 24.
        in.skipRawData(AddressAreaSize - 4);
        record = EndptAddrPort(QHostAddress(ipv4), port);
    } else if (family == FamilyIPv6) {
        Q_IPV6ADDR ipv6;
        const int got = in.readRawData(reinterpret_cast<char *>(ipv6.c), AddressAreaSize);
        // A short or failed read (-1) leaves the rest of the array unset, so it is zeroed.
        for (int i = qMax(got, 0); i < AddressAreaSize; ++i)
            ipv6.c[i] = 0;
        record = EndptAddrPort(QHostAddress(ipv6), port);
    } else {
        in.skipRawData(AddressAreaSize);
    }
    return record;
}

uint qHash(const EndptAddrPort &key, uint seed)
{
    const uint h1 = qHash(key.address(), seed);
    const uint h2 = qHash(key.port(), seed);
    // Swapping the 16-bit halves of the address hash keeps equal address and port hashes from
    // cancelling out in the XOR.
    return ((h1 << 16) | (h1 >> 16)) ^ h2 ^ seed;
}
