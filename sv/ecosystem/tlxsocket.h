#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;

// One TCP connection to an ecosystem traffic device's console: the login dialogue,
// request lines out, and the device's output cut into replies at the prompt.
class TlxSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 5000;
    static const QString DefaultUserName;

    explicit TlxSocket(QObject *parent = nullptr);

    QTcpSocket *tcpSocket() const { return m_socket; }
    // The TCP socket's error text.
    QString errorString() const;
    bool isLoggedIn() const { return m_loggedIn; }

public slots:
    void login(const QHostAddress &address, quint16 port, const QString &userName);
    void login(const QHostAddress &address, quint16 port);
    void login(const QHostAddress &address);
    // Sends "quit"; the device then closes the connection.
    void logout();
    // Writes msg followed by CR LF.
    void request(const QByteArray &msg);
    // The same for a line that carries secrets, left out of the trace.
    void request(const QByteArray &msg, const QList<QByteArray> &secrets);

signals:
    // Login complete; the type is "Ethernet", "WiFi" or "Unknown".
    void ready(const QString &deviceType);
    void disconnected();
    // One reply: the output before the prompt, CR bytes removed.
    void response(const QByteArray &data);
    void socketError(QAbstractSocket::SocketError error);

private slots:
    void readResponse();
    void handleError(QAbstractSocket::SocketError error);
    void disconnectedFromHost();

private:
    // `seen`: how many of the unread bytes the last read had already looked at.
    void readBeforeLogin(int seen);
    // One reply or more read together, the last prompt included.
    void emitResponse(QByteArray text);
    void refuseOverlongOutput();
    // Drops the output up to its prompt; true when the prompt has come.
    bool skipOverlongOutput();

    QTcpSocket *m_socket;
    QString m_userName;
    bool m_loggedIn = false;
    // The device's output since the last prompt handled.
    QByteArray m_unread;
    // Dropping the rest of an overlong output, up to its prompt.
    bool m_skipping = false;
};
