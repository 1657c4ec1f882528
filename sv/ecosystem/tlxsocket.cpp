#include "tlxsocket.h"

#include "tlxtracetext.h"

#include "base/namecounter.h"
#include "base/notice.h"
#include "base/trace.h"

#include <QTcpSocket>

#include <utility>

static int traceLevel = 1;

static NameCounter socketNames(QStringLiteral("tlx:sock"));

static const QByteArray enterPrompt("Hit Enter to proceed: ");
static const QByteArray rejectedNameText("\r\nNames must use only ");
static const QByteArray userNamePrompt("Enter username: ");
static const QByteArray readyPrompt("\r\nready>");

// Output kept while waiting for a prompt: far above any real reply (a full client
// list is a few kilobytes), so only a faulty or hostile device reaches it.
static constexpr int maxUnreadBytes = 1 << 20;
// What the TCP socket buffers before it is read; a connection no longer read (a
// rejected user name) then holds no more than this.
static constexpr qint64 tcpReadBufferBytes = 64 * 1024;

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
    m_socket->setReadBufferSize(tcpReadBufferBytes);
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
    m_unread.clear();
    m_skipping = false;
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

// The device's output is kept until it ends with a prompt (or, before login, holds
// the rejection text); then all of it is taken at once. Only the bytes new to this
// read are searched, so a long output costs one pass.
void TlxSocket::readResponse()
{
    int seen = m_unread.size();
    m_unread += m_socket->readAll();
    if (m_skipping) {
        if (!skipOverlongOutput())
            return;
        seen = 0; // what follows the prompt is new
    }
    if (!m_loggedIn) {
        if (m_unread.size() > maxUnreadBytes)
            refuseOverlongOutput();
        else
            readBeforeLogin(seen);
        return;
    }
    if (m_unread.endsWith(readyPrompt)) {
        emitResponse(std::exchange(m_unread, QByteArray()));
        return;
    }
    if (m_unread.size() <= maxUnreadBytes)
        return;
    // Held output that holds a prompt is complete up to it: only what follows the last
    // prompt counts against the limit.
    const int end = m_unread.lastIndexOf(readyPrompt);
    if (end >= 0) {
        const int replyEnd = end + readyPrompt.size();
        const QByteArray replies = m_unread.left(replyEnd);
        m_unread.remove(0, replyEnd);
        emitResponse(replies);
    }
    if (m_unread.size() > maxUnreadBytes)
        refuseOverlongOutput();
}

void TlxSocket::emitResponse(QByteArray text)
{
    text.chop(readyPrompt.size());
    text.replace('\r', QByteArray());
    SV_TRACE_DEBUG << objectName() << "RECV <<<<<" << qUtf8Printable(tlxReplyTraceText(text));
    emit response(text);
}

void TlxSocket::readBeforeLogin(int seen)
{
    // An earlier read would have found the rejection text within the bytes it saw.
    const int rejectionFrom = qMax(0, seen - rejectedNameText.size() + 1);
    if (m_unread.endsWith(enterPrompt)) {
        m_unread.clear();
        request(QByteArray());
    } else if (m_unread.indexOf(rejectedNameText, rejectionFrom) >= 0) {
        m_unread.clear();
        SV_TRACE_WARNING << objectName() << "invalid username sent";
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    } else if (m_unread.endsWith(userNamePrompt)) {
        m_unread.clear();
        SV_TRACE_DEBUG << objectName() << "LOGIN >>>>>";
        m_socket->write(m_userName.toLatin1() + "\r\n");
    } else if (m_unread.endsWith(readyPrompt)) {
        const QByteArray bytes = std::exchange(m_unread, QByteArray());
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QString deviceType = bytes.contains("Ethernet") ? QStringLiteral("Ethernet")
                                   : bytes.contains("WiFi")   ? QStringLiteral("WiFi")
                                                              : QStringLiteral("Unknown");
        m_loggedIn = true;
        emit ready(deviceType);
    }
}

// The output is dropped through its prompt. The command in flight gets no reply (its
// time-out answers it); the connection goes on.
void TlxSocket::refuseOverlongOutput()
{
    const QString text = QStringLiteral("The device sent more than %1 bytes without a prompt").arg(maxUnreadBytes);
    SV_TRACE_WARNING << objectName() << qUtf8Printable(text);
    Warning() << "Ecosystem traffic device " << m_socket->peerAddress().toString() << ':' << m_socket->peerPort()
              << ": " << text;
    m_skipping = true;
    skipOverlongOutput();
}

bool TlxSocket::skipOverlongOutput()
{
    const int prompt = m_unread.indexOf(readyPrompt);
    if (prompt < 0) {
        // Enough to see a prompt that the next read completes.
        m_unread = m_unread.right(readyPrompt.size() - 1);
        return false;
    }
    m_unread.remove(0, prompt + readyPrompt.size());
    m_skipping = false;
    SV_TRACE_DEBUG << objectName() << "overlong output dropped up to its prompt";
    return true;
}

void TlxSocket::handleError(QAbstractSocket::SocketError error)
{
    SV_TRACE_WARNING << objectName() << qUtf8Printable(errorString());
    emit socketError(error);
}

void TlxSocket::disconnectedFromHost()
{
    const QString peer = m_socket->peerName().isEmpty() ? m_socket->peerAddress().toString() : m_socket->peerName();
    SV_TRACE_DEBUG << objectName() << "disconnected from" << peer;
    m_loggedIn = false;
    emit disconnected();
}
