#pragma once

#include "endptaddrport.h"
#include "endptarxentry.h"

class AmbPayloadReader;
class QDataStream;

// The reservation & relay server's wire forms of an address (24 bytes:
// length, 16 address bytes, port) and of a registered endpoint (356 bytes).
namespace EndptRecord {

constexpr int AddressSize = 24;
constexpr int RecordSize = 356;
constexpr int NameSize = 128;
constexpr int MaxPrivateAddresses = 8;
// Trailing zero bytes of the register, unregister and list messages.
constexpr int ReservedSize = 60;

// The tag as ASCII in the 128-byte name field, cut to 127 characters so that
// a terminating zero byte always stays inside the field.
void writeName(QDataStream &out, const QString &name);
// IPv4 as length 4 and the address in its first 4 bytes, IPv6 as length 16,
// a null address as length 4 with zero bytes; then the port.
void writeAddress(QDataStream &out, const EndptAddrPort &pair);
void writeZeros(QDataStream &out, int count);

// Length 4 is IPv4, 16 is IPv6, 0 is no address (null); any other length is
// read as no address too. Always consumes 24 bytes.
EndptAddrPort readAddress(AmbPayloadReader &in);
// One endpoint record; a private count above 8 is taken as 8. Always consumes 356 bytes.
EndptArxEntry readRecord(AmbPayloadReader &in);

} // namespace EndptRecord
