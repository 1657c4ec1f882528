#include "tlxprotocol.h"

#include "tlxrequestid.h"

#include "base/namecounter.h"
#include "base/trace.h"

static int traceLevel = 1;

static NameCounter protocolNames(QStringLiteral("tlx"));

const QByteArray TlxProtocol::RefusedReply("<responseMsg><cmdStatus>fail_refused</cmdStatus></responseMsg>");
const QByteArray TlxProtocol::TimeoutReply("<responseMsg><cmdStatus>fail_timeout</cmdStatus></responseMsg>");

// The request id a reply answers; 0 unless its "commandID" is a plain decimal number
// that fits in 32 bits.
static quint32 replyId(const QByteArray &data)
{
    const QByteArray text = TlxResponse::tagValue(data, "commandID");
    if (text.isEmpty() || text.size() > 10)
        return 0;
    quint64 id = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + quint64(c - '0');
    }
    return id > 0xFFFFFFFFu ? 0 : quint32(id);
}

TlxProtocol::TlxProtocol(QObject *parent) : QObject(parent), m_socket(new TlxSocket(this)), m_timer(this)
{
    setObjectName(protocolNames.take());
    SV_TRACE_DEBUG << objectName() << "using socket" << m_socket->objectName();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TlxProtocol::onTimeout);
    connect(m_socket, &TlxSocket::ready, this, &TlxProtocol::ready);
    connect(m_socket, &TlxSocket::disconnected, this, &TlxProtocol::onDisconnect);
    connect(m_socket, &TlxSocket::response, this, &TlxProtocol::onResponse);
    connect(m_socket, &TlxSocket::socketError, this, &TlxProtocol::onSocketError);
}

void TlxProtocol::login(const QHostAddress &address, quint16 port, const QString &userName)
{
    m_lastId = 0;
    m_socket->login(address, port, userName);
}

void TlxProtocol::login(const QHostAddress &address, quint16 port)
{
    m_lastId = 0;
    m_socket->login(address, port);
}

void TlxProtocol::login(const QHostAddress &address)
{
    m_lastId = 0;
    m_socket->login(address);
}

void TlxProtocol::logout()
{
    m_socket->request("quit");
}

TlxResponse *TlxProtocol::send(const TlxRequest &request, int timeout)
{
    auto *response = new TlxResponseImpl(request);
    if (!request.isValid()) {
        // Never written: answered from the event loop, like any other reply.
        SV_TRACE_WARNING << objectName() << "request refused, it holds a line break:" << request.command();
        QTimer::singleShot(0, response, [response] { response->setData(RefusedReply); });
        return response;
    }
    m_lastId = nextRequestId(m_lastId);
    QList<QByteArray> secrets;
    for (const QString &secret : request.secrets())
        secrets << secret.toUtf8();
    const bool idle = m_queue.isEmpty();
    m_queue.append(Transaction{m_lastId, timeout, request.encode(m_lastId), secrets, response});
    if (idle)
        startNext();
    return response;
}

// Lines are written only from here, so at most one command is outstanding.
void TlxProtocol::startNext()
{
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "start with no prepared command";
        return;
    }
    m_timer.start(m_queue.first().timeout);
    m_socket->request(m_queue.first().line, m_queue.first().secrets);
}

void TlxProtocol::onResponse(const QByteArray &data)
{
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "empty command queue, ignoring response";
        return;
    }
    if (replyId(data) != m_queue.first().id) {
        SV_TRACE_DEBUG << objectName() << "command ID does not match, ignoring response";
        return;
    }
    m_timer.stop();
    answerHead(data);
}

void TlxProtocol::onTimeout()
{
    m_timer.stop();
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "on timeout with no active command";
        return;
    }
    answerHead(TimeoutReply);
}

// A finished() handler may send at once: on an empty queue that send has already
// started its command, so the next head is started here only when one was waiting
// before the handler ran. The handler may also delete this protocol.
void TlxProtocol::answerHead(const QByteArray &data)
{
    const Transaction head = m_queue.takeFirst();
    const bool commandsWaiting = !m_queue.isEmpty();
    if (head.response) {
        const QPointer<TlxProtocol> self(this);
        head.response->setData(data);
        if (!self)
            return;
    }
    if (commandsWaiting)
        startNext();
}

void TlxProtocol::onDisconnect()
{
    m_timer.stop();
    m_queue.clear();
    emit disconnected();
}

void TlxProtocol::onSocketError(QAbstractSocket::SocketError error)
{
    SV_TRACE_DEBUG << objectName() << "socket error" << int(error);
    emit socketError(error);
}
