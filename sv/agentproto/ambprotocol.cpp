/*
 * Runs transactions with an agent one at a time. A request is copied into the queue and starts at
 * once if the queue was empty; an answer, a timeout or a socket error removes the head, tells its
 * future and starts the next. A disconnect or the destructor fails the whole queue. Futures run
 * handlers that may queue more requests or delete the protocol, so the code notes the queue's
 * state before calling one and checks a guarded pointer after.
 */
#include "ambprotocol.h"

#include "ambfuture.h"
#include "ambrequest.h"
#include "base/trace.h"

#include <QTimer>
#include <memory>

static int traceLevel = 1;

// The per-transaction lines, written only while the level is above 1.
#define SV_TRACE_DETAIL if (!(traceLevel > 1)) {} else traceDebug(__FILE__)

static const QString pendingError = QStringLiteral("disconnect with pending transactions");

AmbProtocol::AmbProtocol(QObject *parent)
    : QObject(parent),
      m_intervalTimer(new QTimer(this)),
      m_timeoutTimer(new QTimer(this)),
      m_socket(new AmbSocket(this))
{
    static int counter = 0;
    setObjectName(QStringLiteral("amb%1").arg(++counter));

    connect(m_socket, &AmbSocket::connected, this, &AmbProtocol::connected);
    connect(m_socket, &AmbSocket::disconnected, this, &AmbProtocol::onDisconnect);
    connect(m_socket, &AmbSocket::recvMessage, this, &AmbProtocol::onRecvMessage);
    connect(m_socket, &AmbSocket::socketError, this, &AmbProtocol::onSocketError);
    setUpTimers();
    SV_TRACE_DEBUG << objectName() << "using socket" << m_socket->objectName();
}

AmbProtocol::AmbProtocol(NoSocket, QObject *parent)
    : QObject(parent),
      m_intervalTimer(new QTimer(this)),
      m_timeoutTimer(new QTimer(this)),
      m_socket(nullptr)
{
    setUpTimers();
    SV_TRACE_DEBUG << "ambprotocol limited init - socket not created.";
}

void AmbProtocol::setUpTimers()
{
    // One expiry ends the transaction, while the interval timer keeps repeating.
    m_timeoutTimer->setSingleShot(true);
    // Coarse timers drift by up to 5% per resend, which would lose the last one.
    m_intervalTimer->setTimerType(Qt::PreciseTimer);
    m_timeoutTimer->setTimerType(Qt::PreciseTimer);
    connect(m_intervalTimer, &QTimer::timeout, this, &AmbProtocol::onInterval);
    connect(m_timeoutTimer, &QTimer::timeout, this, &AmbProtocol::onTimeout);
}

AmbProtocol::~AmbProtocol()
{
    SV_TRACE_DEBUG << objectName() << "ambprotocol destructor.";
    // Set before failAll(), so that a request queued by a failing future's handler is failed at
    // once instead of joining the queue.
    m_closing = true;
    // The socket is a child and is destroyed after this body; its signals must no longer reach
    // this object by then.
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    stopTimers();
    failAll();
}

void AmbProtocol::setTraceLevel(int level)
{
    traceLevel = level;
}

bool AmbProtocol::debug() const
{
    return traceLevel > 1;
}

void AmbProtocol::setDebug(bool on)
{
    traceLevel = on ? 2 : 1;
    // The datagrams themselves are traced with the transactions.
    AmbSocket::setTraceLevel(on ? 2 : 1);
}

// The value of the transaction started last, not the default for new ones.
int AmbProtocol::interval() const
{
    return m_intervalTimer->interval();
}

int AmbProtocol::timeout() const
{
    return m_timeoutTimer->interval();
}

void AmbProtocol::connectToHost(const QHostAddress &address, quint16 port)
{
    if (!m_socket)
        return; // a relayed protocol uses a socket that its owner connects
    stopTimers();
    // A new session begins without a token, and its first transaction gets number 1.
    m_token = 0;
    m_transactionCounter = 0;
    m_socket->connectToHost(address, port);
}

void AmbProtocol::disconnectFromHost()
{
    stopTimers();
    m_token = 0;
    m_transactionCounter = 0;
    if (m_socket->isConnected()) {
        m_socket->disconnectFromHost(); // its disconnected() fails the queue
        return;
    }
    // No disconnected() will come, and the stopped timers would leave the
    // queued futures waiting for ever.
    m_socket->disconnectFromHost();
    failAll();
}

// The message is copied, so the caller keeps its own. With a null argument nothing is queued and
// no future is told.
void AmbProtocol::sendMessage(AmbMessage *message, AmbFuture *future, int timeout, int interval)
{
    if (!message || !future)
        return;
    enqueue(new Transaction{*message, timeout, interval, future});
}

void AmbProtocol::sendRequest(AmbRequest *request, int timeout, int interval)
{
    if (!request)
        return;
    AmbMessage message;
    message.setControlWord(request->controlWord());
    message.setReserveToken(request->reserveToken());
    message.setFlowNum(request->flowNum());
    // The payload is built now: later changes to the request do not reach the queue. The future is
    // held by a guarded pointer, so the request may be deleted before its transaction ends.
    message.setPayload(request->toByteArray());
    enqueue(new Transaction{message, timeout, interval, request->future()});
}

// Takes ownership of the transaction.
void AmbProtocol::enqueue(Transaction *transaction)
{
    if (m_closing) {
        // Queued by a handler while this protocol is being deleted.
        std::unique_ptr<Transaction> doomed(transaction);
        if (doomed->future)
            doomed->future->setProtocolError(pendingError);
        return;
    }
    // Read before the append. In a queue that was not empty, the new transaction waits until the
    // ones before it have ended.
    const bool wasEmpty = m_queue.isEmpty();
    SV_TRACE_DETAIL << objectName() << "transaction queued: request" << transaction->message;
    m_queue.append(transaction);
    if (wasEmpty)
        startTransaction();
}

void AmbProtocol::startTransaction()
{
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "start transaction with no prepared transaction";
        return;
    }
    Transaction *head = m_queue.first();
    head->message.setTransactionNum(++m_transactionCounter);
    // A session token replaces the request's own; zero leaves that one in place.
    if (m_token)
        head->message.setReserveToken(m_token);
    if (head->future) {
        const QPointer<AmbProtocol> alive(this);
        head->future->startTransaction();
        // The handler may have deleted this protocol or emptied the queue, and head with it. The
        // pointer is only compared until it is known to be the head still.
        if (!alive || m_queue.isEmpty() || m_queue.first() != head)
            return;
    }
    SV_TRACE_DETAIL << objectName() << "transaction started: request" << head->message;
    // Started before sending, so that an error reported during the send can stop them; the other
    // order would start them again afterwards.
    startTimers(*head);
    m_socket->sendMessage(head->message);
}

// The queue must not be empty. Ownership passes to the caller.
AmbProtocol::Transaction *AmbProtocol::takeHead()
{
    stopTimers();
    return m_queue.takeFirst();
}

void AmbProtocol::stopTimers()
{
    m_intervalTimer->stop();
    m_timeoutTimer->stop();
}

void AmbProtocol::startTimers(const Transaction &transaction)
{
    // The defaults give 6000 + 100 ms: resends fall due every 500 ms, and the twelfth, at 6000,
    // still goes out before the timeout.
    m_timeoutTimer->start(transaction.timeout + TimeoutGrace);
    m_intervalTimer->setInterval(transaction.interval);
    // A zero interval would resend without pause: no resending then.
    if (transaction.interval > 0)
        m_intervalTimer->start();
}

void AmbProtocol::onInterval()
{
    if (m_queue.isEmpty()) {
        stopTimers();
        SV_TRACE_DEBUG << objectName() << "on interval with no active transaction";
        return;
    }
    // Resent under the same number, so an answer to whichever copy matches.
    m_socket->sendMessage(m_queue.first()->message);
}

void AmbProtocol::onRecvMessage(const AmbMessage &msg)
{
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "recv message, but no pending transaction; dropping message";
        stopTimers();
        return;
    }
    if (!msg.isValid()) {
        SV_TRACE_DEBUG << objectName() << "recv invalid message; dropping message";
        return;
    }
    // If transaction 4 timed out and 5 is now the head, a late answer to 4 ends here. The timers
    // run on and 5 keeps waiting.
    if (msg.transactionNum() != m_queue.first()->message.transactionNum()) {
        SV_TRACE_DEBUG << objectName() << "recv message transaction mismatch; dropping message";
        return;
    }
    std::unique_ptr<Transaction> head(takeHead());
    // Noted before the handler runs. If the queue is empty now, a request the handler queues
    // starts itself, and starting it again below would send it twice under different numbers. If
    // others wait, the handler's request only joins them and the start below is needed.
    const bool wasLast = m_queue.isEmpty();
    const QPointer<AmbProtocol> alive(this);
    if (head->future)
        head->future->decodeMessage(msg);
    if (!alive)
        return;
    SV_TRACE_DETAIL << objectName() << "transaction finished:\n\trequest" << head->message << "\n\tresponse" << msg;
    if (!wasLast)
        startTransaction();
}

void AmbProtocol::onTimeout()
{
    stopTimers();
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "on timeout with no active transaction";
        return;
    }
    std::unique_ptr<Transaction> head(takeHead());
    const bool wasLast = m_queue.isEmpty();
    const QPointer<AmbProtocol> alive(this);
    if (head->future)
        head->future->setTimeout();
    if (!alive)
        return;
    SV_TRACE_DETAIL << objectName() << "transaction finished with timeout: request" << head->message;
    if (!wasLast)
        startTransaction();
}

void AmbProtocol::onSocketError(QAbstractSocket::SocketError error)
{
    stopTimers();
    // With nothing queued there is nothing to start after the signal.
    bool wasLast = true;
    const QPointer<AmbProtocol> alive(this);
    if (!m_queue.isEmpty()) {
        std::unique_ptr<Transaction> head(takeHead());
        wasLast = m_queue.isEmpty();
        if (head->future)
            head->future->setSocketError(error, m_socket->errorString());
        if (!alive)
            return;
        SV_TRACE_DETAIL << objectName() << "transaction finished with error: request" << head->message;
    }
    // Comes after the head's future was told. A slot may delete this protocol, hence the second
    // look at alive.
    emit socketError(error);
    if (alive && !wasLast)
        startTransaction();
}

void AmbProtocol::onDisconnect()
{
    stopTimers();
    const QPointer<AmbProtocol> alive(this);
    // The futures learn of the failure before disconnected() is emitted.
    failAll();
    if (alive)
        emit disconnected();
}

void AmbProtocol::failAll()
{
    QList<Transaction *> pending;
    // Handlers then find an empty queue: a request they add is not failed by this loop, and
    // deleting the protocol does not free these transactions a second time.
    pending.swap(m_queue);
    // A future's handler may delete this protocol: only the name is used after the first.
    const QString name = objectName();
    for (Transaction *transaction : pending) {
        std::unique_ptr<Transaction> owned(transaction);
        SV_TRACE_DEBUG << name << "finished transaction with error: request" << owned->message;
        if (owned->future)
            owned->future->setProtocolError(pendingError);
    }
}
