#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A stand-in for an ecosystem traffic device's text console, listening on loopback:
// the "Hit Enter to proceed: " and "Enter username: " dialogue, a banner naming the
// device type, then one tagged reply per request line, each ended by "\r\nready>".
// "quit" closes the connection. Several connections may be open at once.
class ConsoleEmulator : public QObject
{
    Q_OBJECT
public:
    // Given the request id, command word and arguments, the text between the
    // "commandID" element and the prompt; the default replies "<cmdStatus>ok</cmdStatus>".
    using Handler = std::function<QByteArray(quint32 id, const QString &command, const QStringList &arguments)>;

    explicit ConsoleEmulator(QObject *parent = nullptr);
    ~ConsoleEmulator() override;

    // Listens on 127.0.0.1 at `port` (0: a free one); false when that fails.
    bool listen(quint16 port = 0);
    QHostAddress address() const;
    quint16 port() const;

    // "WiFi", "Ethernet" or anything else; named in the banner after the login.
    void setDeviceType(const QString &type) { m_deviceType = type; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answer the user name with the "Names must use only ..." rejection.
    void setRejectUserName(bool reject) { m_rejectUserName = reject; }
    // Never show the first prompt: the login never completes.
    void setSilent(bool silent) { m_silent = silent; }
    // Requests are read but not answered.
    void setMute(bool mute) { m_mute = mute; }
    // Write each reply in two pieces, cutting the prompt in the middle.
    void setSplitReplies(bool split) { m_splitReplies = split; }
    // Keep the connection open after "quit".
    void setIgnoreQuit(bool ignore) { m_ignoreQuit = ignore; }

    // Connections accepted so far, and those still open.
    int connectionCount() const { return m_connectionCount; }
    int openConnectionCount() const { return m_sessions.size(); }
    // The user names received, one per login.
    QStringList userNames() const { return m_userNames; }
    // Every request line after login, without its CR LF, in arrival order.
    QList<QByteArray> lines() const { return m_lines; }
    // Writes raw bytes to every open connection (for malformed or late replies).
    void writeToAll(const QByteArray &bytes);
    // Closes every open connection from the device's side.
    void closeAll();

signals:
    void lineReceived(const QByteArray &line);
    void connectionClosed();

private:
    struct Session;
    void onNewConnection();
    void onReadyRead(Session *session);
    void handleLine(Session *session, const QByteArray &line);
    void writeReply(Session *session, const QByteArray &text);

    QTcpServer *m_server;
    QList<Session *> m_sessions;
    QString m_deviceType = QStringLiteral("WiFi");
    Handler m_handler;
    bool m_rejectUserName = false;
    bool m_silent = false;
    bool m_mute = false;
    bool m_splitReplies = false;
    bool m_ignoreQuit = false;
    int m_connectionCount = 0;
    QStringList m_userNames;
    QList<QByteArray> m_lines;
};
