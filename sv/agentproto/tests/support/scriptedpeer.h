#pragma once

#include "testsupport/daskelprocess.h"

#include "agentproto/ambmessage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <functional>

// A stand-in agent on loopback for what a real one cannot show: silence, lost,
// late, mismatched or malformed answers. It records every datagram it gets and
// answers with whatever its script returns.
class ScriptedPeer : public QObject
{
    Q_OBJECT

public:
    struct Received
    {
        qint64 atMs;
        QByteArray datagram;
        AmbMessage message;
    };
    // The answers to the n-th datagram (0-based) received.
    using Script = std::function<QList<QByteArray>(const AmbMessage &request, int n)>;

    // Binds 127.0.0.1 on the given port, or on one the system chooses.
    explicit ScriptedPeer(quint16 port = 0, QObject *parent = nullptr);

    QHostAddress address() const { return QHostAddress(QHostAddress::LocalHost); }
    quint16 port() const { return m_socket.localPort(); }
    void setScript(const Script &script) { m_script = script; }
    // Replies to every request with the given answer builder.
    void answerAll(const std::function<QByteArray(const AmbMessage &)> &answer);

    const QList<Received> &received() const { return m_received; }
    QElapsedTimer &clock() { return m_clock; }
    bool waitForDatagrams(int count, int timeoutMs = 5000);
    // Sends an unsolicited datagram to the sender of the last datagram.
    void sendToLastSender(const QByteArray &datagram);

signals:
    void datagramReceived(const AmbMessage &message);

private:
    void readDatagrams();

    QUdpSocket m_socket;
    QElapsedTimer m_clock;
    Script m_script;
    QList<Received> m_received;
    QHostAddress m_lastSender;
    quint16 m_lastSenderPort = 0;
};

// Agent answers as the agent lays them out.
namespace Answer {

// The header of an answer to `request`: same transaction number, the given control word.
AmbMessage to(const AmbMessage &request, quint32 controlWord);

// Command response 0x8F: code, system error number, 128-byte text field and its length.
QByteArray commandResponse(const AmbMessage &request, qint32 code, qint32 systemError = 0,
                           const QByteArray &text = QByteArray(), qint64 textLength = -1);

struct Status
{
    quint32 payloadCapabilities = 29;
    QByteArray name = "lab agent";
    QByteArray owner;
    QByteArray buildVersion = "3.2.0, 2010.12.16.05";
    quint32 interfaces = 0;
    quint32 activeBits = 0;
    quint32 versionField = 0x03101F00;
    quint32 reserveToken = 0;
    bool version2 = false;
    // When set, replace the name's length word (the text field stays as it is).
    qint64 nameLength = -1;
};

// Status answer 0x81 with its 484-byte payload.
QByteArray status(const AmbMessage &request, const Status &status);

} // namespace Answer
