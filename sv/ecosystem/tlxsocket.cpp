#include "tlxsocket.h"

#include "tlxtracetext.h"

#include "base/namecounter.h"
#include "base/trace.h"

#include <QTcpSocket>

static int traceLevel = 1;

static NameCounter socketNames(QStringLiteral("tlx:sock"));

static const QByteArray enterPrompt("Hit Enter to proceed: ");
static const QByteArray rejectedNameText("\r\nNames must use only ");
static const QByteArray userNamePrompt("Enter username: ");
static const QByteArray readyPrompt("\r\nready>");

const QString TlxSocket::DefaultUserName = QStringLiteral("tarno");

static void registerSocketErrorType()
{
    static const int id = qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    Q_UNUSED(id);
}

TlxSocket::TlxSocket(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    registerSocketErrorType();
    setObjectName(socketNames.take());
    connect(m_socket, &QTcpSocket::readyRead, this, &TlxSocket::readResponse);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TlxSocket::handleError);
    connect(m_socket, &QTcpSocket::disconnected, this, &TlxSocket::disconnectedFromHost);
}

QString TlxSocket::errorString() const
{
    return m_socket->errorString();
}

void TlxSocket::login(const QHostAddress &address, quint16 port, const QString &userName)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        SV_TRACE_WARNING << objectName() << "trying to login when not disconnected.";
        return;
    }
    SV_TRACE_DEBUG << objectName() << "connect to" << address.toString() << port;
    m_userName = userName;
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
}

void TlxSocket::login(const QHostAddress &address, quint16 port)
{
    login(address, port, DefaultUserName);
}

void TlxSocket::login(const QHostAddress &address)
{
    login(address, DefaultPort, DefaultUserName);
}

void TlxSocket::logout()
{
    request("quit");
}

void TlxSocket::request(const QByteArray &msg)
{
    request(msg, QList<QByteArray>());
}

void TlxSocket::request(const QByteArray &msg, const QList<QByteArray> &secrets)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        SV_TRACE_WARNING << objectName() << "trying to send request when not connected";
        return;
    }
    if (!msg.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "SEND >>>>>" << qUtf8Printable(tlxRequestTraceText(msg, secrets));
    }
    const QByteArray line = msg + "\r\n";
    if (m_socket->write(line) < line.size()) {
        SV_TRACE_WARNING << objectName() << "failed to send all bytes.";
    }
}

// The device's output is left in the socket until it ends with a prompt (or, before
// login, holds the rejection text); then all of it is taken at once.
void TlxSocket::readResponse()
{
    const QByteArray bytes = m_socket->peek(m_socket->bytesAvailable());
    if (!m_loggedIn) {
        readBeforeLogin(bytes);
        return;
    }
    if (!bytes.endsWith(readyPrompt))
        return;
    m_socket->read(bytes.size());
    QByteArray text = bytes.left(bytes.size() - readyPrompt.size());
    text.replace('\r', QByteArray());
    SV_TRACE_DEBUG << objectName() << "RECV <<<<<" << qUtf8Printable(tlxReplyTraceText(text));
    emit response(text);
}

void TlxSocket::readBeforeLogin(const QByteArray &bytes)
{
    if (bytes.endsWith(enterPrompt)) {
        m_socket->read(bytes.size());
        request(QByteArray());
    } else if (bytes.contains(rejectedNameText)) {
        m_socket->read(bytes.size());
        SV_TRACE_WARNING << objectName() << "invalid username sent";
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    } else if (bytes.endsWith(userNamePrompt)) {
        m_socket->read(bytes.size());
        SV_TRACE_DEBUG << objectName() << "LOGIN >>>>>";
        m_socket->write(m_userName.toLatin1() + "\r\n");
    } else if (bytes.endsWith(readyPrompt)) {
        m_socket->read(bytes.size());
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QString deviceType = bytes.contains("Ethernet") ? QStringLiteral("Ethernet")
                                   : bytes.contains("WiFi")   ? QStringLiteral("WiFi")
                                                              : QStringLiteral("Unknown");
        m_loggedIn = true;
        emit ready(deviceType);
    }
}

void TlxSocket::handleError(QAbstractSocket::SocketError error)
{
    SV_TRACE_WARNING << objectName() << qUtf8Printable(m_socket->errorString());
    emit socketError(error);
}

void TlxSocket::disconnectedFromHost()
{
    const QString peer = m_socket->peerName().isEmpty() ? m_socket->peerAddress().toString() : m_socket->peerName();
    SV_TRACE_DEBUG << objectName() << "disconnected from" << peer;
    m_loggedIn = false;
    emit disconnected();
}
