// Reservation & relay server messages built and read byte by byte for the tests, and a UDP
// endpoint that also reports the source port of what it receives.
#pragma once

#include "agent_harness.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reposmsg {

using harness::be32;
using harness::putBe32;

// 128 name bytes, three 4-byte words, eight 24-byte private addresses and one 24-byte public
// address: 128 + 12 + 192 + 24 = 356.
constexpr int RECORD_LEN = 356;

struct Addr
{
    quint32 length = 0;
    // Equality compares these bytes with their padding, so an expected IPv4 address needs its
    // twelve trailing zeros, as loopbackAddr adds them.
    QByteArray bytes; // the 16 address bytes
    quint32 port = 0;
    bool operator==(const Addr &o) const { return length == o.length && bytes == o.bytes && port == o.port; }
};

// Lays out 24 bytes: the length word at 0, the address at 4 and the port as a 32-bit word at 20.
// Exactly as many bytes are replaced as are put in, at most 16, so a 4-byte address leaves twelve
// zeros behind it and the port stays at 20.
inline QByteArray addrRecord(quint32 length, const QByteArray &bytes, quint32 port)
{
    QByteArray r(24, '\0');
    putBe32(r, 0, length);
    r.replace(4, qMin(bytes.size(), 16), bytes.left(16));
    putBe32(r, 20, port);
    return r;
}

inline QByteArray loopback()
{
    return QByteArray("\x7f\x00\x00\x01", 4);
}

inline QByteArray ipv4Record(const QByteArray &four, quint32 port)
{
    return addrRecord(4, four, port);
}

// A name of 128 bytes or more fills the field and leaves no terminating zero; readRecord allows
// for that.
inline QByteArray nameField(const QByteArray &name)
{
    return name.left(128).leftJustified(128, '\0');
}

// Eight places of 24 bytes make 192. Fewer records are padded with zeros, and a ninth is cut off.
inline QByteArray privateRecords(const QList<QByteArray> &records)
{
    QByteArray r;
    for (const QByteArray &a : records)
        r += a;
    return r.leftJustified(192, '\0').left(192);
}

// Register request payload (388 bytes); count -1 writes the number of records.
inline QByteArray registerPayload(const QByteArray &name, quint32 type, const QList<QByteArray> &privates,
                                  qint64 count = -1)
{
    // 128 + 8 + 192 + 60 = 388. The 8 zero bytes are then overwritten with type and count. A count
    // passed by the caller is written as it is, so a test can claim more or fewer records than the
    // payload holds.
    QByteArray p = nameField(name) + QByteArray(8, '\0') + privateRecords(privates) + QByteArray(60, '\0');
    putBe32(p, 128, type);
    putBe32(p, 132, quint32(count < 0 ? privates.size() : count));
    return p;
}

// Unregister request payload (416 bytes).
inline QByteArray unregisterPayload(const QByteArray &name, quint32 id, const QList<QByteArray> &privates,
                                    const QByteArray &publicRecord = QByteArray(24, '\0'), qint64 count = -1)
{
    // 128 + 12 + 192 + 24 + 60 = 416, which holds only when publicRecord is 24 bytes long. Of the
    // 12 zero bytes, the word at 132 between id and count stays zero.
    QByteArray p =
        nameField(name) + QByteArray(12, '\0') + privateRecords(privates) + publicRecord + QByteArray(60, '\0');
    putBe32(p, 128, id);
    putBe32(p, 136, quint32(count < 0 ? privates.size() : count));
    return p;
}

inline QByteArray listPayload(quint32 start, quint32 end)
{
    QByteArray p(68, '\0');
    putBe32(p, 0, start);
    putBe32(p, 4, end);
    return p;
}

inline QByteArray queryPayload(const QByteArray &name, const QByteArray &addrRecord)
{
    return nameField(name) + addrRecord;
}

inline QByteArray relayPayload(quint32 dest, quint32 src, const QByteArray &inner, qint64 innerLength = -1)
{
    QByteArray p(12, '\0');
    putBe32(p, 0, dest);
    putBe32(p, 4, src);
    // A test can state an inner length that differs from the bytes that follow; a negative value
    // writes the true size.
    putBe32(p, 8, quint32(innerLength < 0 ? inner.size() : innerLength));
    return p + inner;
}

struct Record
{
    QByteArray name; // up to the first zero byte
    QByteArray nameField;
    quint32 id = 0;
    quint32 type = 0;
    quint32 count = 0;
    QList<Addr> privates; // all 8 places
    Addr pub;
    QByteArray raw;
};

// Reads back what addrRecord lays out, starting at offset o. All 16 address bytes are kept
// whatever the length word says.
inline Addr readAddr(const QByteArray &b, int o)
{
    Addr a;
    a.length = be32(b, o);
    a.bytes = b.mid(o + 4, 16);
    a.port = be32(b, o + 20);
    return a;
}

inline Record readRecord(const QByteArray &b, int o)
{
    Record r;
    r.raw = b.mid(o, RECORD_LEN);
    r.nameField = b.mid(o, 128);
    // Without a zero byte indexOf gives -1, and the whole 128-byte field is the name.
    r.name = r.nameField.left(r.nameField.indexOf('\0') < 0 ? 128 : r.nameField.indexOf('\0'));
    r.id = be32(b, o + 128);
    r.type = be32(b, o + 132);
    r.count = be32(b, o + 136);
    // The places are read regardless of count, so tests can also check the unused ones. The last
    // starts at 140 + 24 * 7 = 308 and ends at 332, where the public address begins.
    for (int i = 0; i < 8; ++i)
        r.privates << readAddr(b, o + 140 + 24 * i);
    r.pub = readAddr(b, o + 332);
    return r;
}

inline Addr emptyAddr()
{
    return Addr{0, QByteArray(16, '\0'), 0};
}

inline Addr loopbackAddr(quint32 port)
{
    return Addr{4, loopback() + QByteArray(12, '\0'), port};
}

// A UDP socket on 127.0.0.1 whose exchange gives the answer's bytes.
class Peer : public harness::UdpClient
{
public:
    quint16 port() const { return localPort(); }
    // The next datagram with this control word, skipping others, within timeoutMs.
    QByteArray receiveWord(quint32 cw, int timeoutMs = 2000, quint16 *from = nullptr)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            // The wait is only what is left of timeoutMs, so skipped datagrams don't extend the
            // total time.
            QByteArray d = receive(int(timeoutMs - t.elapsed()), from);
            if (!d.isEmpty() && be32(d, 28) == cw)
                return d;
        }
        return QByteArray();
    }
    // Hides the base class's exchange and keeps only its bytes. The call has to be qualified, or
    // it would call itself.
    QByteArray exchange(const QByteArray &d, quint16 to, int timeoutMs = 2000)
    {
        return UdpClient::exchange(d, to, timeoutMs).bytes;
    }
};

// Environment of an agent process with the repository port (and other seams) set.
inline QProcessEnvironment agentEnvironment(quint16 reposPort, int renewMs = 0, int expiryMs = 0)
{
    // Starts from the test's own environment so that the agent inherits the rest of it. A renewal
    // or expiry time of 0 adds nothing, and the variable stays as inherited.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(reposPort));
    if (renewMs > 0)
        env.insert(QStringLiteral("DASKEL_REPOS_RENEW_MS"), QString::number(renewMs));
    if (expiryMs > 0)
        env.insert(QStringLiteral("DASKEL_REPOS_EXPIRY_MS"), QString::number(expiryMs));
    return env;
}

inline QByteArray hostName()
{
    char name[256] = {};
    // One byte is held back from the call, so the zeroed array ends in a zero even if the name is
    // cut to fit.
    gethostname(name, sizeof name - 1);
    return QByteArray(name);
}

} // namespace reposmsg
