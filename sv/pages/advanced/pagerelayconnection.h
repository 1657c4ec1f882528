#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

// One connection of the device pages' network access, relayed to a device: the SOCKS 5
// handshake with the relay's password that names the device, then bytes both ways, a
// piece at a time. The device's answer is cut (both sides closed) once its header or the
// whole of it passes its limit.
class PageRelayConnection : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 headerBytes;
        qint64 answerBytes;
    };

    // Takes over the accepted socket of the network access, which must give `password`.
    PageRelayConnection(QTcpSocket *client, const QByteArray &password, const Limits &limits,
                        QObject *parent = nullptr);

    // Closes both sides at once; the connection then deletes itself.
    void close();

signals:
    // Bytes of the device passed on.
    void relayed(qint64 bytes);
    // The answer passed a limit and is cut; the network access may take what it got
    // for the whole answer, when the answer had no length of its own.
    void cut();

private:
    enum class Stage { Greeting, Authentication, Request, Connecting, Relaying };

    void readClient();
    void readGreeting();
    void readAuthentication();
    void readRequest();
    void connectToDevice(const QString &host, quint16 port);
    void answerRequest(char code);
    void refuse(char code);
    void onDeviceConnected();
    void pump();
    void sendToDevice(const QByteArray &bytes);
    // Counts the answer's header in the bytes about to be passed on; false when it, or
    // the answer, is over its limit.
    bool withinLimits(const QByteArray &bytes);

    QTcpSocket *m_client;
    QTcpSocket *m_device;
    QByteArray m_password;
    Limits m_limits;
    Stage m_stage = Stage::Greeting;
    QByteArray m_handshake;
    bool m_closed = false;
    // Whether the network access has begun to send its request.
    bool m_requestStarted = false;

    // The answer so far: its bytes, whether its header has ended (or cannot be seen),
    // the header's status line and the state of the search for the blank line that ends it.
    qint64 m_answerBytes = 0;
    qint64 m_headerBytes = 0;
    bool m_inHeader = true;
    QByteArray m_statusLine;
    bool m_statusLineRead = false;
    bool m_atLineStart = false;
};
