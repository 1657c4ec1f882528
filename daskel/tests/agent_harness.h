// Test helpers: a real daskel process on loopback, a plain UDP client, and requests built
// byte by byte from the message header layout.
#pragma once

#include "testsupport/daskelprocess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace harness {

quint32 be32(const QByteArray &bytes, int offset);
qint32 be32s(const QByteArray &bytes, int offset);
void putBe32(QByteArray &bytes, int offset, quint32 value);
// 16-bit ones'-complement sum of the whole message (a zero pad byte at an odd end).
quint16 onesSum(const QByteArray &bytes);

// A request as the main program sends it: signature CC..E2, header words, payload,
// 16 zero trailer bytes.
QByteArray request(quint32 cw, quint32 tn, quint32 token = 0, quint32 flow = 0,
                   const QByteArray &payload = QByteArray());
// Reserve payload: tag (128 bytes), tag length, broker address and service, 64 zero bytes.
QByteArray reservePayload(const QByteArray &tag);
QByteArray indexPayload(quint32 index);

// The command response's status code and system error number.
struct Response
{
    bool received = false;
    QByteArray bytes;
    quint32 cw = 0;
    quint32 tn = 0;
    qint32 status = 0;
    qint32 sysErrno = 0;
};
Response parse(const QByteArray &datagram);

// A UDP socket on a loopback address (127.0.0.1 unless named), bound to the port given or (0)
// to one the system chooses; it sends to 127.0.0.1 unless another target host is set.
class UdpClient
{
public:
    explicit UdpClient(quint16 port = 0, const char *host = "127.0.0.1");
    ~UdpClient();
    UdpClient(const UdpClient &) = delete;
    UdpClient &operator=(const UdpClient &) = delete;
    bool bound() const { return bound_; }
    int fd() const { return sock_; }
    void setTargetHost(const char *host);
    bool send(const QByteArray &datagram, quint16 port);
    // One datagram (and the port it came from), or an empty array after timeoutMs.
    QByteArray receive(int timeoutMs = 2000, quint16 *fromPort = nullptr);
    Response exchange(const QByteArray &datagram, quint16 port, int timeoutMs = 2000);
    // Drops whatever is waiting.
    void drain();
    quint16 localPort() const;

private:
    int sock_ = -1;
    bool bound_ = false;
    quint32 target_ = 0x7F000001;
};

class Agent
{
public:
    Agent();
    ~Agent();
    // Starts daskel with the arguments in a working folder of its own and waits until it runs.
    bool start(const QStringList &args);
    // Runs daskel to its end (options that end the program); returns its exit code.
    int run(const QStringList &args, int timeoutMs = 10000);
    // Stops it with SIGTERM; its exit code, or -1 when it did not end in time.
    int stop(int timeoutMs = 5000);
    QString workDir() const { return dir_.path(); }
    QString standardError();
    // Waits until the agent's standard error holds the text.
    bool waitForError(const QString &text, int timeoutMs = 3000);
    QString standardOutput();
    QProcess &process() { return proc_; }

private:
    bool launch(const QStringList &args);

    QTemporaryDir dir_;
    QProcess proc_;
};

} // namespace harness
