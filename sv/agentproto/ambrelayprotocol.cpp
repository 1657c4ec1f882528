/*
 * Runs one transaction at a time over a shared socket and queues the rest. A request is wrapped
 * into an outer relay message as soon as it is sent, but gets its outer number only when it
 * reaches the head of the queue. An answer must match the relay id, the outer number, the endpoint
 * ids and the inner number before the request's future decodes it. Answer, timeout and socket
 * error each take the head off, tell its futures and start the next transaction. Handlers may send
 * again or delete the protocol, so state is settled before they run and checked afterwards.
 */
#include "ambrelayprotocol.h"

#include "ambcontrolwords.h"
#include "ambfuture.h"
#include "ambpayloadreader.h"
#include "ambrequest.h"
#include "base/trace.h"

#include <QDataStream>
#include <QTimer>

static int traceLevel = 1;

// The per-transaction lines, written only while the level is above 1.
#define SV_TRACE_DETAIL if (!(traceLevel > 1)) {} else traceDebug(__FILE__)

static const QString pendingError = QStringLiteral("disconnect with pending transactions");
static const QString noSocketError = QStringLiteral("relay socket closed");

// Destination id, source id and inner length ahead of the inner datagram.
static constexpr int RelayHeaderSize = 12;

// Tells the transaction's outer future, then its inner one. A handler may
// delete the other future, or the transaction with its protocol: both are
// taken before the first is told.
template <typename RelayTransaction, typename Tell>
static void tellFutures(const RelayTransaction &transaction, Tell tell)
{
    // A plain message has no inner transaction and a wrapped request has no outer future, so
    // usually just one of the two is told.
    const QPointer<AmbFuture> outer = transaction.outer.future;
    const QPointer<AmbFuture> inner = transaction.inner ? transaction.inner->future : nullptr;
    if (outer)
        tell(outer.data());
    if (inner)
        tell(inner.data());
}

static quint32 nextRelayId()
{
    // Ids start at 1, so the first protocol is named ambrelay1. The id is what tells this
    // protocol's datagrams from those of others on the same socket.
    static quint32 counter = 0;
    return ++counter;
}

AmbRelayProtocol::AmbRelayProtocol(QObject *parent)
    : AmbProtocol(NoSocket{}, parent), m_relayId(nextRelayId())
{
    setObjectName(QStringLiteral("ambrelay%1").arg(m_relayId));
}

AmbRelayProtocol::~AmbRelayProtocol()
{
    // Set before failAll(), so that a handler which sends again at once gets its new future failed
    // by enqueue() instead of joining the queue of a dying object.
    m_closing = true;
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    stopTimers();
    failAll(pendingError);
}

void AmbRelayProtocol::attachSocket(AmbSocket *socket)
{
    // Without this, a replaced socket would go on delivering its messages and errors here.
    // Transactions already queued stay and go out over the new socket.
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    m_socket = socket;
    if (!socket)
        return;
    // A socket that is not connected yet counts as down, so its destruction before any connect
    // emits no disconnected().
    m_socketDown = !socket->isConnected();
    connect(socket, &AmbSocket::connected, this, [this] {
        m_socketDown = false;
        emit connected();
    });
    connect(socket, &AmbSocket::disconnected, this, &AmbRelayProtocol::onSharedSocketDisconnected);
    connect(socket, &AmbSocket::recvMessage, this, &AmbRelayProtocol::onRecvMessage);
    connect(socket, &AmbSocket::socketError, this, &AmbRelayProtocol::onSocketError);
    connect(socket, &QObject::destroyed, this, &AmbRelayProtocol::onSocketGone);
    SV_TRACE_DEBUG << objectName() << "using socket" << socket->objectName();
}

void AmbRelayProtocol::disconnectFromHost()
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol disconnecting";
    stopTimers();
    // With the token cleared, later requests go out with their own reservation token, and both
    // numberings begin again at 1.
    m_token = 0;
    m_transactionCounter = 0;
    m_relayCounter = 0;
    onDisconnect(); // the shared socket stays as it is
}

void AmbRelayProtocol::sendMessage(AmbMessage *message, AmbFuture *future, int timeout, int interval)
{
    if (!message || !future)
        return;
    // The transaction holds its own copy of the message; the caller's object is not needed after
    // this call.
    RelayTransactionPtr transaction(new RelayTransaction{{*message, timeout, interval, future}, nullptr});
    SV_TRACE_DEBUG << objectName() << "Relay transaction queued: message" << transaction->outer.message;
    enqueue(std::move(transaction));
}

void AmbRelayProtocol::sendRequest(AmbRequest *request, int timeout, int interval)
{
    if (!request)
        return;
    if (!request->future()) {
        SV_TRACE_DEBUG << objectName() << "What no future ???";
    }
    std::unique_ptr<Transaction> inner(new Transaction{AmbMessage(), timeout, interval, request->future()});
    inner->message.setControlWord(request->controlWord());
    // A token held by the protocol takes precedence; the request's own is used only while m_token
    // is 0.
    inner->message.setReserveToken(m_token ? m_token : request->reserveToken());
    inner->message.setFlowNum(request->flowNum());
    inner->message.setPayload(request->toByteArray());
    // The inner number is fixed here and not at the start, because the datagram is serialized into
    // the outer payload just below.
    inner->message.setTransactionNum(++m_transactionCounter);

    const QByteArray datagram = inner->message.toDatagram();
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // An inner datagram of 36 bytes gives a payload of 48. The ids are written now but compared
    // with the current ones when the answer comes, so they must not change while a request is
    // pending.
    out << m_destId << m_srcId << quint32(datagram.size());
    out.writeRawData(datagram.constData(), datagram.size());

    // The outer future stays null: the request's future hangs on the inner transaction and would
    // otherwise be told twice.
    RelayTransactionPtr transaction(new RelayTransaction{{AmbMessage(), timeout, interval, nullptr}, std::move(inner)});
    AmbMessage &outer = transaction->outer.message;
    outer.setControlWord(AmbControl::CTL_REPOS_RELAY_REQ);
    // The relay id travels in the token field of the outer message, where onRecvMessage() looks
    // for it; the agent's real token is in the inner message.
    outer.setReserveToken(m_relayId);
    outer.setFlowNum(0);
    outer.setPayload(payload);
    SV_TRACE_DEBUG << objectName() << "Relay transaction encap: request" << transaction->inner->message;
    SV_TRACE_DEBUG << objectName() << "Relay transaction queued" << outer;
    enqueue(std::move(transaction));
}

void AmbRelayProtocol::enqueue(RelayTransactionPtr transaction)
{
    if (m_closing || !m_socket) {
        // Being deleted, or the shared socket is gone: nothing could carry it.
        const QString reason = m_closing ? pendingError : noSocketError;
        tellFutures(*transaction, [&](AmbFuture *future) { future->setProtocolError(reason); });
        return;
    }
    // A non-empty queue means that its head is already under way, and whatever ends the head
    // starts the next one. Only the first entry has to be started here.
    const bool wasEmpty = m_queue.isEmpty();
    m_queue.append(transaction.release());
    if (wasEmpty)
        startTransaction();
}

void AmbRelayProtocol::startTransaction()
{
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol start transaction with no prepared transaction";
        return;
    }
    RelayTransaction *head = m_queue.first();
    // Resends reuse the stored message with this number, so an answer to any of the copies
    // matches.
    head->outer.message.setTransactionNum(++m_relayCounter);
    const QPointer<AmbRelayProtocol> alive(this);
    tellFutures(*head, [](AmbFuture *future) { future->startTransaction(); });
    // A handler may have deleted the protocol, emptied the queue or put another transaction first.
    // Timers and datagram are due only if this head is still the current one.
    if (!alive || m_queue.isEmpty() || m_queue.first() != head)
        return;
    SV_TRACE_DETAIL << objectName() << "Relay protocol transaction started: request" << head->outer.message;
    startTimers(head->outer);
    send(head->outer.message);
}

AmbRelayProtocol::RelayTransactionPtr AmbRelayProtocol::takeHead()
{
    // The timers belong to the head, so they stop when it leaves. The caller must make sure the
    // queue is not empty, and owns the returned transaction.
    stopTimers();
    return RelayTransactionPtr(m_queue.takeFirst());
}

void AmbRelayProtocol::send(const AmbMessage &message)
{
    if (m_socket)
        m_socket->sendMessage(message);
}

void AmbRelayProtocol::onInterval()
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol interval";
    if (m_queue.isEmpty()) {
        stopTimers();
        SV_TRACE_DEBUG << objectName() << "on interval with no active transaction";
        return;
    }
    // Sends the same outer message again; the timers run on, so a resend does not extend the
    // timeout.
    send(m_queue.first()->outer.message);
}

bool AmbRelayProtocol::unwrapAnswer(const RelayTransaction &head, const AmbMessage &msg, AmbMessage &inner) const
{
    const QByteArray payload = msg.payload();
    if (payload.size() < RelayHeaderSize) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol relayed answer without relay header; dropping message";
        return false;
    }
    AmbPayloadReader in(payload);
    const quint32 destId = in.word();
    const quint32 srcId = in.word();
    const quint32 length = in.word();
    // The answer travels the other way, so the ids are crossed: a request from 3 to 7 is answered
    // from 7 to 3.
    if (destId != m_srcId || srcId != m_destId) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol relayed answer from" << srcId << "to" << destId
                       << "does not match the relay from" << m_srcId << "to" << m_destId << "; dropping message";
        return false;
    }
    SV_TRACE_DEBUG << objectName() << "Msg len is. " << length;
    // The length is clipped to the bytes present: with 36 bytes behind the header, 40 takes 36 and
    // 20 takes 20. Comparing unsigned keeps a huge length from turning into a negative int.
    const int taken = int(qMin<quint32>(length, quint32(payload.size() - RelayHeaderSize)));
    inner.setFromDatagram(payload.mid(RelayHeaderSize, taken));
    SV_TRACE_DEBUG << objectName() << "Extracted message of len " << taken;
    SV_TRACE_DEBUG << objectName() << "Relay protocol tx msg " << head.outer.message;
    SV_TRACE_DEBUG << objectName() << "Relay protocol rx msg " << msg;
    SV_TRACE_DEBUG << objectName() << "Relay protocol enc tx msg " << head.inner->message;
    SV_TRACE_DEBUG << objectName() << "Relay protocol enc rx msg " << inner;
    if (!inner.isValid()) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol recv invalid message; dropping message";
        return false;
    }
    // The outer number was checked by the caller; this one ties the agent's own answer to the
    // wrapped request.
    if (inner.transactionNum() != head.inner->message.transactionNum()) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol rx msg tnum mismatch; dropping message. Rx tnum: "
                       << inner.transactionNum() << " Expected: " << head.inner->message.transactionNum();
        return false;
    }
    return true;
}

void AmbRelayProtocol::onRecvMessage(const AmbMessage &msg)
{
    // This is normal traffic on a shared socket, so it is checked first and leaves the queue and
    // the timers untouched.
    if (msg.reserveToken() != m_relayId) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol recv message. Rx token " << msg.reserveToken() << ". Exp "
                       << m_relayId << ". Ignoring msg";
        return;
    }
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName()
                       << "Relay protocol recv message, but no pending transaction; dropping message";
        stopTimers();
        return;
    }
    if (!msg.isValid()) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol recv invalid message; dropping message";
        return;
    }
    RelayTransaction *head = m_queue.first();
    if (msg.transactionNum() != head->outer.message.transactionNum()) {
        SV_TRACE_DEBUG << objectName() << "Relay protocol rx msg tnum mismatch; dropping message. Rx tnum: "
                       << msg.transactionNum() << " Expected: " << head->outer.message.transactionNum();
        return;
    }

    // What does not end the head leaves it waiting: it is resent and times out as usual.
    if (msg.controlWord() == AmbControl::CTL_REPOS_RELAY_REQ) {
        // The agent's answer arrives under the same control word as the relayed request, not under
        // the relay response word.
        if (!head->inner) {
            SV_TRACE_DEBUG << objectName() << "Got a Relayed message but pending transaction was not a RELAY MSG "
                           << head->outer.message << msg;
            return;
        }
        AmbMessage inner;
        if (!unwrapAnswer(*head, msg, inner))
            return;
        // The head leaves the queue before its future is told, so a handler that disconnects
        // cannot have it failed a second time.
        RelayTransactionPtr done = takeHead();
        // Read before the handler runs. If the queue was empty, a request sent by the handler has
        // already been started by enqueue(), and starting here would send it twice; if not,
        // enqueue() merely appended it and the next start is due here.
        const bool wasLast = m_queue.isEmpty();
        const QPointer<AmbRelayProtocol> alive(this);
        if (done->inner->future) {
            done->inner->future->decodeMessage(inner);
        } else {
            SV_TRACE_DEBUG << objectName() << "Relay protocol transaction finished:No msg to decode";
        }
        if (alive && !wasLast)
            startTransaction();
        return;
    }
    if (!head->inner) {
        SV_TRACE_DEBUG << objectName() << "Got a response to a non relayed msg";
        RelayTransactionPtr done = takeHead();
        const bool wasLast = m_queue.isEmpty();
        const QPointer<AmbRelayProtocol> alive(this);
        if (done->outer.future)
            done->outer.future->decodeMessage(msg);
        if (!alive)
            return;
        SV_TRACE_DETAIL << objectName() << "transaction finished:\n\trequest" << done->outer.message
                        << "\n\tresponse" << msg;
        if (!wasLast)
            startTransaction();
        return;
    }
    // This word does not carry the agent's answer, so the request stays at the head with its
    // timers running.
    if (msg.controlWord() == AmbControl::CTL_REPOS_RELAY_RESP) {
        SV_TRACE_DEBUG << objectName() << "Got a Relay Response response to relay msg";
        return;
    }
    SV_TRACE_DEBUG << objectName() << "Relay protocol Got unexpected message. Ignoring " << msg;
}

void AmbRelayProtocol::onTimeout()
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol timeout";
    stopTimers();
    if (m_queue.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "on timeout with no active transaction";
        return;
    }
    RelayTransactionPtr head = takeHead();
    const bool wasLast = m_queue.isEmpty();
    const QPointer<AmbRelayProtocol> alive(this);
    // For a wrapped request this reaches the request's future through the inner transaction. With
    // three transactions queued, the first times out and the second then starts with fresh timers.
    tellFutures(*head, [](AmbFuture *future) { future->setTimeout(); });
    if (!alive)
        return;
    SV_TRACE_DETAIL << objectName() << "transaction finished with timeout: request" << head->outer.message;
    if (!wasLast)
        startTransaction();
}

void AmbRelayProtocol::onSocketError(QAbstractSocket::SocketError error)
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol socketerror";
    stopTimers();
    // Stays true when nothing was pending; the error is then still reported, but there is nothing
    // to start.
    bool wasLast = true;
    const QPointer<AmbRelayProtocol> alive(this);
    if (!m_queue.isEmpty()) {
        RelayTransactionPtr head = takeHead();
        wasLast = m_queue.isEmpty();
        // Fetched before the futures are told, since a handler might delete the socket.
        const QString text = m_socket ? m_socket->errorString() : QString();
        tellFutures(*head, [&](AmbFuture *future) { future->setSocketError(error, text); });
        if (!alive)
            return;
        SV_TRACE_DETAIL << objectName() << "transaction finished with error: request" << head->outer.message;
    }
    emit socketError(error);
    // The next transaction waits until the listeners have heard of the error; if one of them
    // disconnects, startTransaction() finds an empty queue and returns.
    if (alive && !wasLast)
        startTransaction();
}

void AmbRelayProtocol::onDisconnect()
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol onDisconnect";
    stopTimers();
    const QPointer<AmbRelayProtocol> alive(this);
    failAll(pendingError);
    if (alive)
        emit disconnected();
}

void AmbRelayProtocol::onSharedSocketDisconnected()
{
    // Set before the handlers run: if one of them destroys the socket, onSocketGone() sees the
    // flag and does not emit disconnected() again.
    m_socketDown = true;
    onDisconnect();
}

void AmbRelayProtocol::onSocketGone()
{
    SV_TRACE_DEBUG << objectName() << "Relay protocol shared socket destroyed";
    stopTimers();
    const QPointer<AmbRelayProtocol> alive(this);
    // The guarded socket pointer is already null here, so a request sent again by a handler fails
    // at once in enqueue().
    failAll(noSocketError);
    if (alive && !m_socketDown)
        emit disconnected();
}

void AmbRelayProtocol::failAll(const QString &reason)
{
    QList<RelayTransaction *> pending;
    // Emptying the member first keeps transactions queued by a handler out of this pass; they are
    // not failed along with the old ones.
    pending.swap(m_queue);
    // A future's handler may delete this protocol: only the name is used after the first.
    const QString name = objectName();
    for (RelayTransaction *transaction : pending) {
        // Each transaction is freed at the end of its round, and the loop uses locals alone, so it
        // finishes even if the protocol is deleted midway.
        const RelayTransactionPtr owned(transaction);
        SV_TRACE_DEBUG << name << "finished transaction with error: request" << owned->outer.message;
        tellFutures(*owned, [&](AmbFuture *future) { future->setProtocolError(reason); });
    }
}
