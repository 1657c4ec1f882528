/*
 * Drives the session with one agent as a state machine fed by a queue of operations. A public call
 * is accepted only while the queue is empty; it queues the steps it needs and starts the first,
 * and the answer slots drop the finished step, with setAttached() starting what is then at the
 * head. Attaching tries addresses until a status answer arrives, reserving creates one Client per
 * listed interface, and resync() rebuilds those after the agent lost the reservation. Closing the
 * session ends in setDetached(), which clears queue, clients and status.
 */
#include "device.h"

#include "client.h"

#include "agentproto/ambprotocol.h"
#include "agentproto/ambrelayprotocol.h"
#include "agentproto/ambreleaserequest.h"
#include "agentproto/ambreserverequest.h"
#include "agentproto/ambstatusrequest.h"
#include "agentproto/packetwriter.h"
#include "agentproto/repository.h"
#include "base/enumkey.h"
#include "base/namecounter.h"
#include "base/trace.h"

static int traceLevel = 1;

static NameCounter deviceNames(QStringLiteral("device"));

static QString hex(quint32 value)
{
    return QString::number(value, 16);
}

Device::Device(QObject *parent) : QObject(parent), DeviceSettings(QStringLiteral("18100"))
{
    setObjectName(deviceNames.take());
    SV_TRACE_DEBUG << objectName() << "created";
}

Device::~Device()
{
    if (m_state == Reserved || m_state == Reserving)
        releaseOnDeletion();
    // onLookup() resets the number to -1, so a value of 0 or more marks a lookup that has not
    // answered yet.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    SV_TRACE_DEBUG << objectName() << "destroyed";
}

// Whatever else is pending, the agent must not stay reserved for a session that
// is gone: the protocol outlives the device until the release is answered or
// times out, and then deletes itself.
void Device::releaseOnDeletion()
{
    AmbProtocol *protocol = m_protocol;
    m_protocol = nullptr;
    if (!protocol)
        return;
    SV_TRACE_DEBUG << objectName() << "releasing the agent before deletion";
    // Cut off first, so that a later signal of the protocol cannot run a slot of an object being
    // destroyed. Taking the parent away then keeps it from being deleted along with the device's
    // children.
    QObject::disconnect(protocol, nullptr, this, nullptr);
    protocol->setParent(nullptr);
    // A fresh request created under the protocol: the one kept by releaseRequest() is created with
    // the device as parent and would go down with it.
    auto *request = new AmbReleaseRequest(protocol);
    AmbFuture *future = request->future();
    connect(future, &AmbFuture::completed, protocol, &QObject::deleteLater);
    connect(future, &AmbFuture::timeout, protocol, &QObject::deleteLater);
    connect(future, &AmbFuture::error, protocol, &QObject::deleteLater);
    protocol->sendRequest(request, m_requestTimeout, m_interval);
}

bool Device::isAttached() const
{
    return m_state == Attached || m_state == Reserving || m_state == Releasing || m_state == Reserved;
}

bool Device::isPartial() const
{
    // The status lists interfaces but no Client exists, for example after resyncReserve() removed
    // them and its request went unanswered. The next resync() may then have only the clients to
    // rebuild.
    return clients().isEmpty() && m_status && !m_status->clientIndexList().isEmpty();
}

QList<Client *> Device::clients() const
{
    return findChildren<Client *>(QString(), Qt::FindDirectChildrenOnly);
}

PacketWriter *Device::packetWriter() const
{
    // Read from the live socket, so this is null until a protocol with a socket exists, even after
    // setPacketWriter().
    return m_protocol && m_protocol->socket() ? m_protocol->socket()->packetWriter() : nullptr;
}

// ---- settings -------------------------------------------------------------

bool Device::isIdle() const
{
    return m_state == Detached && m_pending.isEmpty();
}

void Device::setRole(Role role)
{
    const QString key = enumKey<Role>(role);
    if (!acceptsSetting("role", key))
        return;
    SV_TRACE_DEBUG << objectName() << "role =" << key;
    m_role = role;
}

void Device::setPacketWriter(PacketWriter *writer)
{
    m_packetWriter = writer;
    if (m_protocol && m_protocol->socket())
        m_protocol->socket()->setPacketWriter(writer);
}

void Device::setAssociatedDevice(QObject *device)
{
    if (!device)
        return;
    SV_TRACE_DEBUG << objectName() << "associated device =" << device->objectName();
    m_associatedDevice = device;
}

void Device::setRequestTimeouts(int statusTimeout, int requestTimeout, int interval)
{
    // Zero or less keeps the present value: the arguments 0, 500, 0 change only the request
    // timeout.
    if (statusTimeout > 0)
        m_statusTimeout = statusTimeout;
    if (requestTimeout > 0)
        m_requestTimeout = requestTimeout;
    if (interval > 0)
        m_interval = interval;
}

// ---- state, link and queue -----------------------------------------------------

void Device::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    // The second argument tells listeners whether more steps are queued. During reserve() from
    // Detached, Attached is reported with true, since Release and Reserve still wait; after a
    // plain attach() it is false.
    emit stateChanged(m_state, !m_pending.isEmpty());
}

void Device::setLink(Link link)
{
    if (link == m_link)
        return;
    m_link = link;
    emit linkChanged(m_link);
}

void Device::popPending(Operation operation)
{
    // Only the head is dropped, and only if it is this operation. After a refresh timeout while
    // Reserved the queue is Detach, so the answer to the release that follows removes nothing and
    // setAttached() goes on to detach.
    if (!m_pending.isEmpty() && m_pending.first() == operation)
        m_pending.removeFirst();
}

void Device::popPendingAny()
{
    if (!m_pending.isEmpty() && (m_pending.first() == Attach || m_pending.first() == Release))
        m_pending.removeFirst();
}

// Calls are dropped, not queued, while another operation runs; the queue holds the steps of one
// public call at a time.
bool Device::refusedWhilePending(const char *operation)
{
    if (m_pending.isEmpty())
        return false;
    SV_TRACE_DEBUG << objectName() << "pending operation, ignoring" << operation;
    return true;
}

void Device::takeStatus(const AmbStatus &answer)
{
    if (!m_status)
        m_status = new AmbStatus(this);
    if (*m_status == answer)
        return;
    *m_status = answer;
    emit updated(*m_status);
}

Repository *Device::findRepository() const
{
    // Goes up from the parent and looks at the direct children of each ancestor, so the nearest
    // repository wins.
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto *found = ancestor->findChild<Repository *>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    }
    return nullptr;
}

// ---- requests ---------------------------------------------------------------------

AmbStatusRequest *Device::statusRequest()
{
    // Made once and sent again for each status query; connecting the future only here keeps one
    // answer from running the slots twice.
    if (!m_statusRequest) {
        m_statusRequest = new AmbStatusRequest(this);
        AmbStatusFuture *future = m_statusRequest->concreteFuture();
        connect(future, &AmbStatusFuture::decoded, this, &Device::onStatusResponse);
        connect(future, &AmbFuture::timeout, this, &Device::onStatusTimeout);
        connect(future, &AmbFuture::error, this, &Device::onStatusError);
    }
    return m_statusRequest;
}

AmbReserveRequest *Device::reserveRequest()
{
    if (!m_reserveRequest) {
        m_reserveRequest = new AmbReserveRequest(this);
        AmbReserveFuture *future = m_reserveRequest->concreteFuture();
        connect(future, &AmbReserveFuture::reserved, this, &Device::onReserveResponse);
        connect(future, &AmbFuture::timeout, this, &Device::onReserveTimeout);
        connect(future, &AmbFuture::error, this, &Device::onReserveError);
    }
    return m_reserveRequest;
}

AmbReleaseRequest *Device::releaseRequest()
{
    if (!m_releaseRequest) {
        m_releaseRequest = new AmbReleaseRequest(this);
        AmbFuture *future = m_releaseRequest->future();
        connect(future, &AmbFuture::completed, this, &Device::onReleaseResponse);
        connect(future, &AmbFuture::timeout, this, &Device::onReleaseTimeout);
        connect(future, &AmbFuture::error, this, &Device::onReleaseError);
    }
    return m_releaseRequest;
}

AmbStatusRequest *Device::resyncStatusRequest()
{
    // A request object of its own, so that a status answer for a resync reaches the resync slots
    // and not onStatusResponse().
    if (!m_resyncStatusRequest) {
        m_resyncStatusRequest = new AmbStatusRequest(this);
        AmbStatusFuture *future = m_resyncStatusRequest->concreteFuture();
        connect(future, &AmbStatusFuture::decoded, this, &Device::onResyncStatusResponse);
        connect(future, &AmbFuture::timeout, this, &Device::onResyncStatusTimeout);
        connect(future, &AmbFuture::error, this, &Device::onResyncStatusError);
    }
    return m_resyncStatusRequest;
}

AmbReserveRequest *Device::resyncReserveRequest()
{
    if (!m_resyncReserveRequest) {
        m_resyncReserveRequest = new AmbReserveRequest(this);
        AmbReserveFuture *future = m_resyncReserveRequest->concreteFuture();
        connect(future, &AmbReserveFuture::reserved, this, &Device::onResyncReserveResponse);
        connect(future, &AmbFuture::timeout, this, &Device::onResyncReserveTimeout);
        connect(future, &AmbFuture::error, this, &Device::onResyncReserveError);
    }
    return m_resyncReserveRequest;
}

// ---- public operations ---------------------------------------------------------------

void Device::attach()
{
    if (refusedWhilePending("attach"))
        return;
    if (isAttached()) {
        SV_TRACE_DEBUG << objectName() << "already attached, ignoring attach";
        return;
    }
    m_pending << Attach;
    startAttaching();
}

void Device::detach()
{
    if (refusedWhilePending("detach"))
        return;
    if (m_state == Detached) {
        SV_TRACE_DEBUG << objectName() << "already detached, ignoring detach";
        return;
    }
    // From Reserved the agent is released first; Detach stays at the head of the queue, and
    // setAttached() starts the detaching when the release is answered.
    m_pending << Detach;
    if (m_state == Reserved)
        startReleasing();
    else
        startDetaching();
}

void Device::reserve()
{
    if (refusedWhilePending("reserve"))
        return;
    if (m_state == Reserved) {
        SV_TRACE_DEBUG << objectName() << "already reserved, ignoring reserve";
        return;
    }
    if (isAttached()) {
        m_pending << Release << Reserve;
        startReleasing();
    } else {
        // Three steps in turn: the status answer drops Attach and leaves Release at the head, the
        // release answer leaves Reserve, and the answer to that leads to setReserved().
        m_pending << Attach << Release << Reserve;
        startAttaching();
    }
}

void Device::release()
{
    if (refusedWhilePending("release"))
        return;
    m_pending << Release;
    if (m_state != Detached)
        startReleasing();
    else
        startAttaching();
}

void Device::refresh()
{
    if (refusedWhilePending("refresh"))
        return;
    if (!isAttached()) {
        SV_TRACE_DEBUG << objectName() << "not attached, ignoring refresh";
        return;
    }
    m_pending << Refresh;
    m_protocol->sendRequest(statusRequest(), m_statusTimeout, m_interval);
}

void Device::resync()
{
    // resyncFinished goes out for a refused call too, so a caller waiting for it is not left
    // hanging.
    if (refusedWhilePending("resync")) {
        emit resyncFinished();
        return;
    }
    if (m_state != Reserved) {
        SV_TRACE_DEBUG << objectName() << "not reserved, ignoring resync";
        emit resyncFinished();
        return;
    }
    m_pending << Resync;
    m_protocol->sendRequest(resyncStatusRequest(), m_requestTimeout, m_interval);
}

// A connection alone does not make the device attached; that takes an answer to this status
// request.
void Device::onConnect()
{
    if (m_protocol)
        m_protocol->sendRequest(statusRequest(), m_statusTimeout, m_interval);
}

// ---- attaching ------------------------------------------------------------------------

void Device::createProtocol()
{
    // Deleted later, not here: a status timeout of the old protocol can lead through nextAddress()
    // to this point, so its code may still be on the call stack.
    if (m_protocol) {
        m_protocol->disconnect();
        m_protocol->deleteLater();
        m_protocol = nullptr;
    }
    if (m_useRelay) {
        if (m_repository)
            m_protocol = m_repository->createRelayProtocol(this, address(), service().toUInt());
    } else {
        m_protocol = new AmbProtocol(this);
    }
    // Possible with the relay only: there is no repository, or it supplied no protocol.
    // nextAddress() checks for this.
    if (!m_protocol)
        return;
    if (m_protocol->socket())
        m_protocol->socket()->setPacketWriter(m_packetWriter);
    connect(m_protocol, &AmbProtocol::connected, this, &Device::onConnect);
    connect(m_protocol, &AmbProtocol::disconnected, this, &Device::onDisconnect);
    connect(m_protocol, &AmbProtocol::socketError, this, &Device::onConnectError);
    SV_TRACE_DEBUG << objectName() << "now using protocol" << m_protocol->objectName();
}

// The device always talks to its own service port.
void Device::connectProtocol(const QHostAddress &address)
{
    createProtocol();
    // The direct attempts run with m_useRelay off, so createProtocol() has made an AmbProtocol and
    // the pointer is set.
    m_protocol->connectToHost(address, quint16(service().toUInt()));
}

void Device::startAttaching()
{
    SV_TRACE_DEBUG << objectName() << "<<< ATTACHING >>>";
    setState(Attaching);
    // Leftovers of an earlier attempt must go, or nextAddress() would try old addresses or pass
    // over the relay.
    m_useRelay = false;
    m_dnsAddresses.clear();
    m_repositoryEntries.clear();
    if (!m_repository)
        m_repository = findRepository();
    if (!m_repository) {
        SV_TRACE_DEBUG << objectName() << "Not Querying the Repository.";
        const QHostAddress literal(address());
        if (!literal.isNull())
            connectProtocol(literal);
        else
            m_lookupId = QHostInfo::lookupHost(address(), this, SLOT(onLookup(QHostInfo)));
        return;
    }
    SV_TRACE_DEBUG << objectName() << "Querying the Repository.";
    m_repositoryEntries = m_repository->findHostAddresses(address(), service().toUInt());
    if (m_repositoryEntries.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "Repository host lookup for" << address()
                       << "returned no addresses.Doing DNS lookup.";
        m_lookupId = QHostInfo::lookupHost(address(), this, SLOT(onLookup(QHostInfo)));
        return;
    }
    SV_TRACE_DEBUG << objectName()
                   << QStringLiteral("REPOS Lookup returned %1 endpt entries").arg(m_repositoryEntries.size());
    nextAddress();
}

void Device::onLookup(const QHostInfo &info)
{
    m_lookupId = -1;
    if (m_state != Attaching)
        return;
    if (lookupFailed(info)) {
        emit error(info.errorString());
        setDetached();
        return;
    }
    m_dnsAddresses = info.addresses();
    // The repository gets a second chance with the resolved addresses, as it found nothing under
    // the given host text. Its entries are tried before the DNS addresses themselves.
    if (m_repository) {
        m_repositoryEntries = m_repository->resolveAddresses(m_dnsAddresses, service().toUInt());
        SV_TRACE_DEBUG << objectName()
                       << QStringLiteral("REPOS Lookup returned %1 endpt entries").arg(m_repositoryEntries.size());
    }
    nextAddress();
}

// Each call starts at most one attempt and takes its address off the lists, so a status timeout or
// error can call it again for the next. Repository entries come first, then DNS addresses; those
// that are not IPv4 are skipped. When both lists are used up the relay is tried once, and
// m_useRelay then makes the next call report the failure. Two IPv4 addresses and a repository thus
// give up to three attempts.
void Device::nextAddress()
{
    if (m_state != Attaching) {
        SV_TRACE_DEBUG << objectName() << "nextAddress while not attaching";
        return;
    }
    while (!m_repositoryEntries.isEmpty() || !m_dnsAddresses.isEmpty()) {
        QHostAddress address;
        quint32 port = service().toUInt();
        if (!m_repositoryEntries.isEmpty()) {
            const EndptAddrPort entry = m_repositoryEntries.takeFirst();
            address = entry.address();
            // The entry's port is for the trace line only; connectProtocol() uses the service
            // port.
            if (entry.port() != 0)
                port = entry.port();
        } else {
            address = m_dnsAddresses.takeFirst();
        }
        SV_TRACE_DEBUG << objectName()
                       << QStringLiteral("Trying nextAddress: %1 service: %2").arg(address.toString()).arg(port);
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        connectProtocol(address);
        return;
    }
    if (m_repository && !m_useRelay) {
        SV_TRACE_DEBUG << objectName() << "Trying to get a relay protocol";
        m_useRelay = true;
        createProtocol();
        if (m_protocol) {
            onConnect();
            return;
        }
    }
    m_useRelay = false;
    emit error(QStringLiteral("No reply from host"));
    setDetached();
}

void Device::onConnectError(QAbstractSocket::SocketError)
{
    const QString text = m_protocol && m_protocol->socket() ? m_protocol->socket()->errorString() : QString();
    SV_TRACE_WARNING << objectName() << "connect to" << address() << "failed:" << text;
    setDetached();
}

void Device::onDisconnect()
{
    setDetached();
}

// ---- status answers ----------------------------------------------------------------------

void Device::onStatusResponse(const AmbStatus &answer)
{
    setLink(Active);
    takeStatus(answer);
    if (!m_pending.isEmpty() && m_pending.first() == Refresh) {
        // Dropped before the token check, because resync() would refuse to run with Refresh still
        // queued.
        m_pending.removeFirst();
        if (m_state != Reserved)
            return;
        // Zero means the agent holds no reservation, so ours is renewed through a resync; a value
        // other than the protocol's token means that someone else reserved it.
        const quint32 token = answer.reserveToken();
        if (token == 0) {
            SV_TRACE_DEBUG << objectName() << "reservation token zero while reserved, resync";
            resync();
        } else if (token != m_protocol->token()) {
            SV_TRACE_WARNING << objectName() << "reservation token changed" << "from" << hex(m_protocol->token())
                             << "to" << hex(token);
            emit error(QStringLiteral("agent was taken by %1").arg(answer.owner()));
            detachFromTakenAgent();
        }
        return;
    }
    if (m_state == Attaching) {
        setAttached();
        return;
    }
    SV_TRACE_ERROR << objectName() << "Device::onStatusResponse" << "with invalid state";
}

void Device::onStatusTimeout()
{
    setLink(Ready);
    if (!m_pending.isEmpty() && m_pending.first() == Refresh) {
        // detach() refuses to run while anything is queued, so the queue is emptied first.
        m_pending.clear();
        detach();
    } else if (m_state == Attaching) {
        nextAddress();
    } else {
        SV_TRACE_ERROR << objectName() << "Device::onStatusTimeout" << "with invalid state";
    }
}

void Device::onStatusError(const QString &text)
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "Device::onStatusError" << text;
    if (!m_pending.isEmpty() && m_pending.first() == Refresh) {
        m_pending.removeFirst();
    } else if (m_state == Attaching) {
        nextAddress();
    } else {
        SV_TRACE_ERROR << objectName() << "Device::onStatusError" << "with invalid state";
    }
}

// ---- steps ----------------------------------------------------------------------------------

void Device::setAttached()
{
    SV_TRACE_DEBUG << objectName() << "<<< ATTACHED >>>";
    if (m_state == Attaching && m_status) {
        SV_TRACE_DEBUG << objectName() << "version:" << m_status->buildVersion();
    }
    // This point is also reached after a release or a failed reserve. Clients belong to a
    // reservation, so those of the last one go before Attached is reported.
    deleteClients();
    popPendingAny();
    setState(Attached);
    if (m_pending.isEmpty())
        return;
    switch (m_pending.first()) {
    case Detach:
        startDetaching();
        break;
    case Release:
        startReleasing();
        break;
    case Reserve:
        startReserving();
        break;
    default:
        break;
    }
}

void Device::startReserving()
{
    SV_TRACE_DEBUG << objectName() << "<<< RESERVING >>>";
    setState(Reserving);
    AmbReserveRequest *request = reserveRequest();
    // The protocol works under the token of the request until the answer; onReserveResponse() then
    // sets the granted one, and a failure sets 0. Later status answers are checked against this
    // value.
    m_protocol->setToken(request->reserveToken());
    m_protocol->sendRequest(request, m_requestTimeout, m_interval);
}

void Device::onReserveResponse(quint32 token)
{
    m_protocol->setToken(token);
    setLink(Active);
    popPending(Reserve);
    setReserved();
}

void Device::onReserveTimeout()
{
    m_protocol->setToken(0);
    setLink(Ready);
    popPending(Reserve);
    setAttached();
}

void Device::onReserveError(const QString &text)
{
    m_protocol->setToken(0);
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "Device::onReserveError" << text;
    popPending(Reserve);
    setAttached();
}

void Device::setReserved()
{
    SV_TRACE_DEBUG << objectName() << "<<< RESERVED >>>";
    // refresh() needs an empty queue, and emptying it first reports Reserved with nothing pending.
    m_pending.clear();
    setState(Reserved);
    refresh();
    // Built from the status already at hand, without waiting for the refresh just sent.
    createClients(false);
}

void Device::createClients(bool forResync)
{
    if (!m_status)
        return;
    const QList<int> indexes = m_status->clientIndexList();
    const QList<bool> active = m_status->activeList();
    for (int i = 0; i < indexes.size(); ++i) {
        // Index and protocol must be in place before ifInfo(), and for a resync the set entry and
        // the connections too, so that the answer is counted.
        auto *client = new Client(this);
        client->setIndex(quint32(indexes.at(i)));
        // The two lists need not be equally long: indexes 1 and 3 with a single active entry of
        // true give 1 as up and 3 as down.
        client->setInterfaceUp(i < active.size() && active.at(i));
        client->setProtocol(m_protocol);
        if (forResync) {
            m_resyncClients.insert(client);
            connect(client, qOverload<const AmbClient &>(&Client::updated), this, &Device::onResyncClientUpdated);
            connect(client, &Client::timeout, this, &Device::onResyncClientFailed);
            connect(client, &Client::error, this, &Device::onResyncClientFailed);
        }
        client->ifInfo();
    }
}

void Device::deleteClients()
{
    // Answers of removed clients that still arrive find the set empty and are ignored.
    m_resyncClients.clear();
    for (Client *client : clients()) {
        // Without the parent the client vanishes from clients() at once, though it is deleted only
        // when control returns to the event loop.
        client->setParent(nullptr);
        client->deleteLater();
    }
}

void Device::startReleasing()
{
    SV_TRACE_DEBUG << objectName() << "<<< RELEASING >>>";
    setState(Releasing);
    m_protocol->sendRequest(releaseRequest(), m_requestTimeout, m_interval);
}

void Device::onReleaseResponse()
{
    m_protocol->setToken(0);
    setLink(Active);
    // No new status is fetched after a release, so the owner is cleared in the kept copy for
    // listeners to see.
    if (m_status && !m_status->owner().isEmpty()) {
        m_status->setOwner(QString());
        emit updated(*m_status);
    }
    popPending(Release);
    setAttached();
}

// Without an answer it is open whether the agent is free, so the session is closed; setDetached()
// drops steps still queued, such as Reserve.
void Device::onReleaseTimeout()
{
    setLink(Ready);
    popPending(Release);
    startDetaching();
}

void Device::onReleaseError(const QString &text)
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "Device::onReleaseError" << text;
    popPending(Release);
    startDetaching();
}

// The reservation is another program's now: a release would end it, so the
// session is only closed.
void Device::detachFromTakenAgent()
{
    m_pending.clear();
    m_pending << Detach;
    startDetaching();
}

void Device::startDetaching()
{
    SV_TRACE_DEBUG << objectName() << "<<< DETACHING >>>";
    // Closing goes through the protocol, whose disconnected signal brings onDisconnect() and so
    // setDetached().
    if (m_protocol)
        m_protocol->disconnectFromHost();
    else
        setDetached();
}

void Device::setDetached()
{
    SV_TRACE_DEBUG << objectName() << "<<< DETACHED >>>";
    // Queue and clients are cleared before the state change, so listeners of stateChanged see
    // nothing pending and no interfaces.
    m_pending.clear();
    deleteClients();
    setState(Detached);
    if (m_status) {
        *m_status = AmbStatus();
        emit updated(*m_status);
    }
}

// ---- resync ----------------------------------------------------------------------------------

void Device::onResyncStatusResponse(const AmbStatus &answer)
{
    setLink(Active);
    if (m_status)
        takeStatus(answer);
    const quint32 token = answer.reserveToken();
    // Three cases: no reservation on the agent, so reserve again; our own token, so only missing
    // clients are rebuilt; a foreign token, so the agent is given up.
    if (token == 0) {
        SV_TRACE_DEBUG << objectName() << "reservation token zero on resync, sending reserve request";
        resyncReserve();
    } else if (token == m_protocol->token()) {
        if (isPartial()) {
            SV_TRACE_DEBUG << objectName() << "partial resync detected, updating clients";
            createClients(true);
            if (m_resyncClients.isEmpty())
                endResync();
        } else {
            popPending(Resync);
            emit resyncFinished();
        }
    } else {
        SV_TRACE_WARNING << objectName() << "reservation token changed on resync" << "from"
                         << hex(m_protocol->token()) << "to" << hex(token);
        emit error(QStringLiteral("agent was taken by %1").arg(answer.owner()));
        m_pending.clear();
        emit resyncFinished();
        detachFromTakenAgent();
    }
}

void Device::onResyncStatusTimeout()
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "resync status timeout, sending reserve request";
    resyncReserve();
}

void Device::onResyncStatusError(const QString &text)
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "resync status error, stopping resync:" << text;
    popPending(Resync);
    emit resyncFinished();
}

void Device::resyncReserve()
{
    deleteClients();
    m_protocol->sendRequest(resyncReserveRequest(), m_requestTimeout, m_interval);
}

void Device::onResyncReserveResponse(quint32)
{
    setLink(Active);
    SV_TRACE_DEBUG << objectName() << "resync reserve complete, resync clients";
    createClients(true);
    // With no status or no listed interface there is no client answer to wait for.
    if (m_resyncClients.isEmpty())
        endResync();
}

void Device::onResyncReserveTimeout()
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "resync reserve timeout, stopping resync";
    popPending(Resync);
    emit resyncFinished();
}

void Device::onResyncReserveError(const QString &text)
{
    setLink(Ready);
    SV_TRACE_DEBUG << objectName() << "resync reserve error, stopping resync:" << text;
    popPending(Resync);
    emit resyncFinished();
}

void Device::onResyncClientUpdated(const AmbClient &record)
{
    auto *client = qobject_cast<Client *>(sender());
    if (!client || !m_resyncClients.remove(client))
        return;
    QObject::disconnect(client, nullptr, this, nullptr);
    SV_TRACE_DEBUG << objectName() << "resync client" << record.ipAddress().toString() << record.macAddress();
    // This is the signal that carries a client, not the public operation of the same name.
    emit resync(client);
    // The last client to answer or fail ends the resync: with two interfaces, the second one does.
    if (m_resyncClients.isEmpty())
        endResync();
}

// A re-created interface whose query failed is done without announcing itself.
void Device::onResyncClientFailed()
{
    auto *client = qobject_cast<Client *>(sender());
    if (!client || !m_resyncClients.remove(client))
        return;
    QObject::disconnect(client, nullptr, this, nullptr);
    SV_TRACE_WARNING << objectName() << "resync client" << client->objectName() << "did not answer";
    if (m_resyncClients.isEmpty())
        endResync();
}

void Device::endResync()
{
    SV_TRACE_DEBUG << objectName() << "resync clients complete";
    // Dequeued before the signal, so that a listener can start the next operation straight from
    // its slot.
    popPending(Resync);
    emit resyncFinished();
}
