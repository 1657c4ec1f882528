/*
 * Plays the device's end of the console dialogue. Each connection has a Session that gathers bytes
 * into lines and advances from the Enter prompt over the user name to the logged-in stage. Lines
 * received there are recorded, announced by lineReceived() and, unless muted or closing, answered
 * through the handler. It all runs on the event loop of the owning thread, so a test must let that
 * loop spin to get a reply.
 */
#include "consoleemulator.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

static const QByteArray readyPrompt("\r\nready>");

// Lives as long as its connection: the disconnected handler or the emulator's destructor deletes
// it. An unfinished line waits in unread for the next read.
struct ConsoleEmulator::Session
{
    enum Stage { AwaitingEnter, AwaitingUserName, LoggedIn, Closing };

    QTcpSocket *socket = nullptr;
    QByteArray unread;
    Stage stage = AwaitingEnter;
};

ConsoleEmulator::ConsoleEmulator(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ConsoleEmulator::onNewConnection);
}

ConsoleEmulator::~ConsoleEmulator()
{
    for (Session *session : qAsConst(m_sessions)) {
        // Deleting an open socket can emit disconnected(), whose handler would change the list
        // during this loop and delete the session too.
        QObject::disconnect(session->socket, nullptr, this, nullptr);
        delete session->socket;
        delete session;
    }
    m_server->close();
}

bool ConsoleEmulator::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QHostAddress ConsoleEmulator::address() const
{
    return m_server->serverAddress();
}

quint16 ConsoleEmulator::port() const
{
    return m_server->serverPort();
}

void ConsoleEmulator::writeToAll(const QByteArray &bytes)
{
    for (Session *session : qAsConst(m_sessions))
        session->socket->write(bytes);
}

void ConsoleEmulator::closeAll()
{
    // Iterates over a copy, since a socket with nothing left to write may disconnect at once and
    // take its session out of m_sessions.
    const QList<Session *> sessions = m_sessions;
    for (Session *session : sessions)
        session->socket->disconnectFromHost();
}

void ConsoleEmulator::onNewConnection()
{
    // Several connections may be waiting by the time the signal is handled.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *session = new Session;
        session->socket = socket;
        m_sessions << session;
        ++m_connectionCount;
        connect(socket, &QTcpSocket::readyRead, this, [this, session] { onReadyRead(session); });
        connect(socket, &QTcpSocket::disconnected, this, [this, session] {
            m_sessions.removeOne(session);
            // The socket is the sender of this signal, so it must survive until control is back in
            // the event loop.
            session->socket->deleteLater();
            delete session;
            emit connectionClosed();
        });
        if (!m_silent)
            socket->write("\r\nQT4807/QN4807 traffic console\r\nHit Enter to proceed: ");
    }
}

void ConsoleEmulator::onReadyRead(Session *session)
{
    session->unread += session->socket->readAll();
    int end;
    // A read may hold part of a line or several lines. "7 li" followed by "st ports\r\n" gives the
    // single line "7 list ports". Once "quit" has set Closing, the lines behind it stay unread.
    while (session->stage != Session::Closing && (end = session->unread.indexOf('\n')) >= 0) {
        QByteArray line = session->unread.left(end);
        session->unread.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        handleLine(session, line);
    }
}

static QByteArray bannerName(const QString &deviceType)
{
    if (deviceType == QLatin1String("WiFi"))
        return "QT4807 WiFi";
    if (deviceType == QLatin1String("Ethernet"))
        return "QN4807 Ethernet";
    return deviceType.toUtf8();
}

void ConsoleEmulator::handleLine(Session *session, const QByteArray &line)
{
    switch (session->stage) {
    case Session::AwaitingEnter:
        // Only an empty line moves on; other input gets the prompt again.
        session->socket->write(line.isEmpty() ? "Enter username: " : "\r\nHit Enter to proceed: ");
        if (line.isEmpty())
            session->stage = Session::AwaitingUserName;
        return;
    case Session::AwaitingUserName:
        // Recorded before the rejection, so a refused name is listed as well. The stage stays the
        // same and the client may try another name.
        m_userNames << QString::fromLatin1(line);
        if (m_rejectUserName) {
            session->socket->write("\r\nNames must use only letters and digits\r\nEnter username: ");
            return;
        }
        session->socket->write("\r\nWelcome to the " + bannerName(m_deviceType) + " traffic device" + readyPrompt);
        session->stage = Session::LoggedIn;
        return;
    case Session::LoggedIn:
        break;
    case Session::Closing:
        return;
    }

    m_lines << line;
    emit lineReceived(line);
    // With m_ignoreQuit set, "quit" falls through and is answered like a request, with "quit" in
    // the place of the id and an empty command word.
    if (line == "quit" && !m_ignoreQuit) {
        // Closed from the event loop, so that the session outlives this read.
        session->stage = Session::Closing;
        QTcpSocket *socket = session->socket;
        QMetaObject::invokeMethod(socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
        return;
    }
    if (m_mute)
        return;
    // "7 list ports" becomes id 7, command "list" and the argument "ports", and the reply carries
    // commandID 7. An empty line still splits into one empty word, so words[0] exists.
    const QList<QByteArray> words = line.split(' ');
    QStringList arguments;
    for (int i = 2; i < words.size(); ++i)
        arguments << QString::fromUtf8(words[i]);
    const QString command = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
    const QByteArray text = m_handler ? m_handler(words[0].toUInt(), command, arguments)
                                      : QByteArray("<cmdStatus>ok</cmdStatus>");
    writeReply(session, "<responseMsg><commandID>" + words[0] + "</commandID>" + text + "</responseMsg>");
}

void ConsoleEmulator::writeReply(Session *session, const QByteArray &text)
{
    const QByteArray reply = text + readyPrompt;
    if (!m_splitReplies) {
        session->socket->write(reply);
        return;
    }
    // The second piece follows once the first has surely been read on its own.
    const int cut = reply.size() - readyPrompt.size() / 2;
    // Half of the eight-byte prompt is held back: the first piece ends in "\r\nre" and the second
    // is "ady>".
    session->socket->write(reply.left(cut));
    session->socket->flush();
    // The connection may close during the delay, and the pointer is null then.
    const QPointer<QTcpSocket> socket(session->socket);
    const QByteArray rest = reply.mid(cut);
    QTimer::singleShot(100, this, [socket, rest] {
        if (socket)
            socket->write(rest);
    });
}
