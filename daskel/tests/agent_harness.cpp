/*
 * Lets tests talk to a real agent process over UDP. The builders place big-endian words at fixed
 * offsets, UdpClient carries the bytes and waits a limited time for an answer, and parse() turns
 * that answer back into fields. Agent runs the program in a temporary folder with its output going
 * to files, and follows its progress by reading those files again.
 */
#include "agent_harness.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harness {

quint32 be32(const QByteArray &b, int o)
{
    // A word that does not fit reads as 0, so short or empty datagrams can be parsed without a
    // length check.
    if (o + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + o);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

qint32 be32s(const QByteArray &b, int o)
{
    return qint32(be32(b, o));
}

void putBe32(QByteArray &b, int o, quint32 v)
{
    b[o] = char(v >> 24);
    b[o + 1] = char(v >> 16);
    b[o + 2] = char(v >> 8);
    b[o + 3] = char(v);
}

quint16 onesSum(const QByteArray &bytes)
{
    quint32 s = 0;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    int i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        s += quint32(p[i] << 8 | p[i + 1]);
    // An odd last byte is the high half of its word: 01 02 03 sums to 0x0102 + 0x0300 = 0x0402.
    if (i < bytes.size())
        s += quint32(p[i] << 8);
    // One fold can carry again: 0x1FFFF becomes 0x10000, and only the second pass gives 1.
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    return quint16(s);
}

QByteArray request(quint32 cw, quint32 tn, quint32 token, quint32 flow, const QByteArray &payload)
{
    QByteArray m(44, '\0');
    m[0] = char(0xCC);
    m[15] = char(0xE2);
    putBe32(m, 16, 0x1F87C3A5);
    // The length word counts the payload alone: a 204-byte reserve payload makes a datagram of 44
    // + 204 + 16 = 264 bytes.
    putBe32(m, 20, quint32(payload.size()));
    putBe32(m, 24, tn);
    putBe32(m, 28, cw);
    putBe32(m, 32, token);
    putBe32(m, 36, flow);
    putBe32(m, 40, 0x03000000);
    return m + payload + QByteArray(16, '\0');
}

QByteArray reservePayload(const QByteArray &tag)
{
    QByteArray p = tag.left(128).leftJustified(128, '\0');
    p += QByteArray(76, '\0');
    // This is the tag's uncut size: a 200-byte tag sends its first 128 bytes with a length of 200.
    putBe32(p, 128, quint32(tag.size()));
    return p;
}

QByteArray indexPayload(quint32 index)
{
    QByteArray p(68, '\0');
    putBe32(p, 0, index);
    return p;
}

Response parse(const QByteArray &d)
{
    Response r;
    // An absent answer also parses to status 0, so received has to be checked before status means
    // anything.
    r.received = !d.isEmpty();
    r.bytes = d;
    r.tn = be32(d, 24);
    r.cw = be32(d, 28);
    r.status = be32s(d, 44);
    r.sysErrno = be32s(d, 48);
    return r;
}

namespace {

// The host is taken in host byte order, which is why callers pass inet_addr() results through
// ntohl().
sockaddr_in loopbackAddress(quint16 port, quint32 host = INADDR_LOOPBACK)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(port);
    return a;
}

} // namespace

UdpClient::UdpClient(quint16 port, const char *host)
{
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopbackAddress(port, ntohl(inet_addr(host)));
    // A failed bind is only recorded; the test has to ask bound().
    bound_ = bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

UdpClient::~UdpClient()
{
    if (sock_ >= 0)
        close(sock_);
}

quint16 UdpClient::localPort() const
{
    sockaddr_in a = {};
    socklen_t len = sizeof a;
    getsockname(sock_, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

void UdpClient::setTargetHost(const char *host)
{
    target_ = ntohl(inet_addr(host));
}

bool UdpClient::send(const QByteArray &d, quint16 port)
{
    sockaddr_in a = loopbackAddress(port, target_);
    return sendto(sock_, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr *>(&a), sizeof a) == d.size();
}

QByteArray UdpClient::receive(int timeoutMs, quint16 *fromPort)
{
    pollfd p = {sock_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return QByteArray();
    // Larger than any UDP datagram over IPv4, so nothing is cut off.
    QByteArray buf(70000, '\0');
    sockaddr_in from = {};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(sock_, buf.data(), size_t(buf.size()), 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return n < 0 ? QByteArray() : buf.left(int(n));
}

// The next datagram waiting is taken as the answer, without comparing transaction numbers; call
// drain() first if older ones may be queued. A failed send shows up only as received being false.
Response UdpClient::exchange(const QByteArray &d, quint16 port, int timeoutMs)
{
    send(d, port);
    return parse(receive(timeoutMs));
}

void UdpClient::drain()
{
    // Returns only after 50 ms of silence, or on a zero-length datagram, which receive() reports
    // like a timeout.
    while (!receive(50).isEmpty()) {
    }
}

Agent::Agent()
{
    // Set up for tests that drive the process themselves (another program, no arguments).
    proc_.setWorkingDirectory(dir_.path());
    proc_.setProgram(DaskelProcess::program());
    proc_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.txt")));
    proc_.setStandardOutputFile(dir_.filePath(QStringLiteral("stdout.txt")));
}

bool Agent::launch(const QStringList &args)
{
    // Truncation matters because start() searches the whole error file, where an earlier run's
    // text would match too.
    return DaskelProcess::start(proc_, dir_.path(), args, dir_.filePath(QStringLiteral("stderr.txt")),
                                QIODevice::Truncate, dir_.filePath(QStringLiteral("stdout.txt")));
}

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that does not exist yet reads as empty, so polling may begin before the process has
    // written anything.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

Agent::~Agent()
{
    // The destructor body runs before the members are destroyed, so the process is killed before
    // its working folder is removed.
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
}

bool Agent::start(const QStringList &args)
{
    if (!launch(args))
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        // "Daskel in Running state", or "Daskel and Repository in Running state" for a server.
        if (standardError().contains(QLatin1String(" in Running state")))
            return true;
        // Tested after the text, so a process that reported running and then ended still counts as
        // started.
        if (proc_.state() == QProcess::NotRunning)
            return false;
        // Serves as a 20 ms sleep that ends early on exit, and lets QProcess notice the exit
        // without an event loop.
        proc_.waitForFinished(20);
    }
    return false;
}

int Agent::run(const QStringList &args, int timeoutMs)
{
    // -1 stands for a failed launch, a timeout or a crash alike. After a timeout the process keeps
    // running until stop() or the destructor ends it.
    if (!launch(args) || !proc_.waitForFinished(timeoutMs))
        return -1;
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
}

int Agent::stop(int timeoutMs)
{
    return DaskelProcess::stop(proc_, timeoutMs);
}

QString Agent::standardError()
{
    return QString::fromLatin1(readFile(dir_.filePath(QStringLiteral("stderr.txt"))));
}

bool Agent::waitForError(const QString &text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The text is looked for before the clock, so even a timeout of 0 gets one look.
    while (!standardError().contains(text)) {
        if (t.elapsed() > timeoutMs)
            return false;
        proc_.waitForFinished(20);
    }
    return true;
}

QString Agent::standardOutput()
{
    return QString::fromLatin1(readFile(dir_.filePath(QStringLiteral("stdout.txt"))));
}

} // namespace harness
