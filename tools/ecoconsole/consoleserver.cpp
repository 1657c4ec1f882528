/*
 * Carries request lines from TCP clients to one DeviceModel and writes the tagged replies back. A
 * Session per connection collects bytes until a line is complete; handleLine answers the login
 * stages itself and, once logged in, logs the line, asks faultFor for a fault and passes the
 * command to the model. All connections of a server share its model, log and fault counters, so a
 * command on one changes what the others see. A session lives until its socket reports
 * disconnected or the server is destroyed.
 */
#include "consoleserver.h"

#include "requestlog.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

static const QByteArray readyPrompt("\r\nready>");

struct ConsoleServer::Session
{
    enum Stage { AwaitingEnter, AwaitingUserName, LoggedIn, Closing };

    QTcpSocket *socket = nullptr;
    QByteArray unread;
    Stage stage = AwaitingEnter;
};

ConsoleServer::ConsoleServer(DeviceModel *model, RequestLog *log, QObject *parent)
    : QObject(parent), m_model(model), m_log(log), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ConsoleServer::onNewConnection);
}

ConsoleServer::~ConsoleServer()
{
    for (Session *session : qAsConst(m_sessions)) {
        // Cut off before the session goes, so that no socket signal reaches a lambda holding the
        // deleted session. The socket itself belongs to m_server.
        session->socket->disconnect(this);
        delete session;
    }
}

bool ConsoleServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 ConsoleServer::port() const
{
    return m_server->serverPort();
}

void ConsoleServer::setFaults(const FaultList &faults)
{
    m_faults.clear();
    for (const Fault &fault : faults) {
        if (fault.box == m_model->name())
            m_faults << fault;
    }
}

// The first fault that matches and has reached its occurrence wins; those after it are not counted
// for this command. The pointer leads into m_faults, so it holds only until setFaults runs again.
const Fault *ConsoleServer::faultFor(const QString &command, const QStringList &arguments)
{
    for (Fault &fault : m_faults) {
        if (fault.matches(command, arguments) && fault.applies())
            return &fault;
    }
    return nullptr;
}

void ConsoleServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *session = new Session;
        session->socket = socket;
        m_sessions << session;
        connect(socket, &QTcpSocket::readyRead, this, [this, session] { onReadyRead(session); });
        connect(socket, &QTcpSocket::disconnected, this, [this, session] {
            m_sessions.removeOne(session);
            // Deleted later, because the socket is still emitting this signal.
            session->socket->deleteLater();
            delete session;
        });
        socket->write("\r\nQT4807/QN4807 traffic console\r\nHit Enter to proceed: ");
    }
}

void ConsoleServer::onReadyRead(Session *session)
{
    session->unread += session->socket->readAll();
    int end;
    // One read may bring several lines. The stage is tested before each, so lines sent behind
    // "quit" stay unanswered once the session is closing.
    while (session->stage != Session::Closing && (end = session->unread.indexOf('\n')) >= 0) {
        QByteArray line = session->unread.left(end);
        session->unread.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        handleLine(session, line);
    }
}

// The login names are kept to letters, digits and "_", as the real console wants.
static bool validUserName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

void ConsoleServer::handleLine(Session *session, const QByteArray &line)
{
    QTcpSocket *socket = session->socket;
    switch (session->stage) {
    case Session::AwaitingEnter:
        socket->write(line.isEmpty() ? "Enter username: " : "\r\nHit Enter to proceed: ");
        if (line.isEmpty())
            session->stage = Session::AwaitingUserName;
        return;
    case Session::AwaitingUserName:
        if (!validUserName(line)) {
            socket->write("\r\nNames must use only letters, digits and _\r\nEnter username: ");
            return;
        }
        socket->write(QByteArray("\r\nWelcome to the ") +
                      (m_model->type() == DeviceModel::WiFi ? "QT4807 WiFi" : "QN4807 Ethernet") + " traffic device" +
                      readyPrompt);
        session->stage = Session::LoggedIn;
        return;
    case Session::LoggedIn:
        break;
    case Session::Closing:
        return;
    }

    m_log->append(m_model->name(), line);
    // "7 list ports" gives the id "7", the command "list" and the argument "ports". Even an empty
    // line splits into one empty word, so words[0] exists.
    const QList<QByteArray> words = line.split(' ');
    const QString command = QString::fromUtf8(words.value(1));
    QStringList arguments;
    for (int i = 2; i < words.size(); ++i) {
        if (!words[i].isEmpty())
            arguments << QString::fromUtf8(words[i]);
    }
    const Fault *fault = faultFor(line == "quit" ? QStringLiteral("quit") : command, arguments);
    if (line == "quit") {
        if (fault && fault->kind == Fault::KeepOpen)
            return;
        // Closed from the event loop, so that the session outlives this read.
        session->stage = Session::Closing;
        QMetaObject::invokeMethod(
            socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
        return;
    }
    if (fault && fault->kind == Fault::Drop) {
        // The model never sees a dropped command. abort discards unsent output, while
        // disconnectFromHost above sends it first.
        session->stage = Session::Closing;
        QMetaObject::invokeMethod(
            socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
        return;
    }
    // A refused command changes nothing on the box.
    const QByteArray text = fault && fault->kind == Fault::Refuse ? QByteArray("<cmdStatus>fail_refused</cmdStatus>")
                                                                  : m_model->handle(command, arguments);
    const QByteArray idTag = fault && fault->kind == Fault::WrongTag ? "commandId" : "commandID";
    const QByteArray reply =
        "<responseMsg><" + idTag + '>' + words[0] + "</" + idTag + '>' + text + "</responseMsg>" + readyPrompt;
    // Comes before the reply, so directly connected slots have run when the client reads the
    // answer. With Slow only the reply waits: the model has already changed, and later commands
    // may be answered first.
    emit commandHandled();
    if (fault && fault->kind == Fault::Slow) {
        // The client may leave before the timer fires; the guard is null once its socket is
        // deleted.
        const QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(fault->milliseconds, this, [guard, reply] {
            if (guard)
                guard->write(reply);
        });
        return;
    }
    socket->write(reply);
}
