/*
 * Keeps this host registered with the server and holds a table of the registered endpoints.
 * attach() resolves the address and connects; the connection triggers a register request, and an
 * answer with a new endpoint id starts a listing, read page by page into the table. Once that is
 * complete, a single-shot timer registers again, round after round, until detach() or a failure
 * stops it. The resolve, find and relay methods work from the table alone and send nothing.
 * m_connected marks a live session and is cleared first when one is closed on purpose, so late
 * errors stay quiet.
 */
#include "repository.h"

#include "amblistendptrequest.h"
#include "ambregisterendptrequest.h"
#include "ambrelayprotocol.h"
#include "ambunregisterendptrequest.h"
#include "base/notice.h"
#include "base/trace.h"
#include "reposserverprotocol.h"

#include <algorithm>

static int traceLevel = 1;

static const QString noRegisterResponse = QStringLiteral("No response from Reservation & Relay Server");
static const QString noListResponse = QStringLiteral("Reservation & Relay Server not responding to list command");

Repository::Repository(QObject *parent)
    : QObject(parent)
{
    EndptArxEntry::registerMetaTypes();
    setObjectName(QStringLiteral("repository"));
    // Each round restarts the timer when it has ended, so a slow answer never overlaps the next
    // registration.
    m_keepAliveTimer.setSingleShot(true);
    m_keepAliveTimer.setTimerType(Qt::PreciseTimer); // a coarse one may fire 2 s early
    m_keepAliveTimer.setInterval(DefaultKeepAliveInterval);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &Repository::sendRegisterRequest);
}

Repository::~Repository()
{
    detach();
    SV_TRACE_DEBUG << objectName() << "destroyed";
}

void Repository::attach(const QString &serverUdpPort, const QString &serverAddr)
{
    // With a live session the arguments are ignored; changing to another server takes a detach()
    // first.
    if (m_protocol && m_connected) {
        sendListRequest(); // a refresh
        return;
    }
    // A lookup left from an earlier attach() must not connect to the old server later.
    abortLookup();
    m_serverPort = serverUdpPort;
    m_serverAddress = serverAddr;
    bool portOk = false;
    // Text, negative numbers and values above 65535 such as "70000" fail to parse; "0" parses and
    // is refused separately.
    const quint16 port = serverUdpPort.toUShort(&portOk, 10);
    if (!portOk || port == 0) {
        emit error(QStringLiteral("Invalid Reservation & Relay Server port \"%1\"").arg(serverUdpPort));
        return;
    }
    const QHostAddress address(serverAddr);
    // Null means that the text is no literal address, so it is looked up as a host name and
    // onLookup() goes on from there.
    if (address.isNull()) {
        SV_TRACE_DEBUG << objectName() << "!!!!!!Going to lookup host";
        m_lookupId = QHostInfo::lookupHost(serverAddr, this, SLOT(onLookup(QHostInfo)));
    } else {
        SV_TRACE_DEBUG << objectName() << "!!!!!!Going to create protocol";
        connectTo(address);
    }
    // The first registration of the new session is then compared with an empty entry, not with the
    // id of the last session.
    m_ownEntry.clear();
    resetList();
}

// Ends the session in a fixed order: the sign-off needs both the open socket and m_ownEntry, so
// the entry is cleared last. With a connected socket detached() comes from onDisconnect(),
// otherwise from here.
void Repository::detach()
{
    abortLookup();
    m_keepAliveTimer.stop();
    m_listInFlight = false;
    m_relistWanted = false;
    if (!m_protocol) {
        emit detached(); // nothing to sign off, but the caller still gets its answer
    } else {
        // Also after a failure: the server may hold an entry of this session.
        const bool socketConnected = m_protocol->socket()->isConnected();
        if (socketConnected)
            sendUnRegisterRequest();
        // What the disconnect fails is no news for the user.
        m_connected = false;
        m_protocol->disconnectFromHost(); // its disconnected() ends in detached()
        if (!socketConnected)
            emit detached();
    }
    m_ownEntry.clear();
    resetList();
}

void Repository::connectTo(const QHostAddress &address)
{
    if (m_protocol) {
        // Done first, so that closing the old protocol does not run onDisconnect() and announce
        // detached() for the new session.
        disconnect(m_protocol, nullptr, this, nullptr);
        // Its pending requests are ours and may be sent again on the new one:
        // end them now, while nothing of this session listens.
        m_connected = false;
        m_protocol->disconnectFromHost();
        m_protocol->deleteLater();
    }
    // The flags belonged to the old connection; left set, they would hold back the first listing
    // on this one.
    m_listInFlight = false;
    m_relistWanted = false;
    m_protocol = new ReposServerProtocol(this);
    connect(m_protocol, &AmbProtocol::connected, this, &Repository::onConnect);
    connect(m_protocol, &AmbProtocol::disconnected, this, &Repository::onDisconnect);
    connect(m_protocol, &AmbProtocol::socketError, this, &Repository::onConnectError);
    SV_TRACE_DEBUG << objectName() << "now using protocol" << m_protocol->objectName();
    // attach() has already checked the port text, so the conversion needs no second test.
    m_protocol->connectToHost(address, m_serverPort.toUShort(nullptr, 10));
}

// An id of -1 stands for no lookup, which makes this harmless to call at any time.
void Repository::abortLookup()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
}

void Repository::onLookup(const QHostInfo &hostInfo)
{
    // Compared by id because a result already queued can still arrive after the abort.
    if (hostInfo.lookupId() != m_lookupId)
        return; // an aborted lookup
    m_lookupId = -1;
    if (hostInfo.error() != QHostInfo::NoError) {
        SV_TRACE_DEBUG << objectName() << "REPOS Server host lookup for" << m_serverAddress << "failed:"
                       << hostInfo.errorString();
        emit error(hostInfo.errorString());
        return;
    }
    if (hostInfo.addresses().isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "REPOS Server host lookup for" << m_serverAddress << "returned no addresses";
        emit error(QStringLiteral("REPOS Server host lookup for %1 returned no addresses").arg(m_serverAddress));
        return;
    }
    const QList<QHostAddress> addresses = hostInfo.addresses();
    // The first IPv4 address wins, wherever it stands in the list; a host with IPv6 addresses only
    // falls through to the error below.
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            connectTo(address);
            return;
        }
    }
    emit error(QStringLiteral("No reply from REPOS Server"));
}

void Repository::onConnect()
{
    SV_TRACE_DEBUG << objectName() << "!!!!!!Attach Done. Sending Register Request";
    // This connection's own local pair is what the server is told.
    m_privateAddress = m_protocol->socket()->localAddress();
    m_privatePort = m_protocol->socket()->localPort();
    m_hostName = QHostInfo::localHostName();
    m_connected = true;
    m_registerTimeouts = 0;
    sendRegisterRequest();
}

void Repository::onConnectError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    const QString text = m_protocol->socket()->errorString();
    SV_TRACE_DEBUG << objectName() << "connect to" << m_serverAddress << "failed:" << text;
    // Cleared before the signal, so that a slot calling attach() makes a new connection and does
    // not just ask for a refresh.
    m_connected = false;
    m_keepAliveTimer.stop();
    emit error(QStringLiteral("Reservation & Relay Server connection failed: %1").arg(text));
}

// Reached on a detach() as well as when the connection ends by itself. The table is left as it is
// here.
void Repository::onDisconnect()
{
    m_connected = false;
    m_keepAliveTimer.stop();
    emit detached();
}

void Repository::sendUnRegisterRequest()
{
    if (!m_unregisterRequest)
        m_unregisterRequest = new AmbUnRegisterEndptRequest(this);
    m_unregisterRequest->setPrivateAddress(m_privateAddress);
    m_unregisterRequest->setPrivatePort(m_privatePort);
    m_unregisterRequest->setBindingTag(m_hostName);
    // The id and public pair come from the last register answer; before any answer they are those
    // of an empty entry.
    m_unregisterRequest->setReposId(m_ownEntry.endptId());
    m_unregisterRequest->setPublicAddress(m_ownEntry.publicAddrPort().address());
    m_unregisterRequest->setPublicPort(m_ownEntry.publicAddrPort().port());
    // Nothing answers it, and the disconnect that follows would discard it
    // behind a transaction in flight: it leaves at once, outside the queue.
    AmbMessage message;
    message.setControlWord(m_unregisterRequest->controlWord());
    message.setPayload(m_unregisterRequest->toByteArray());
    m_protocol->socket()->sendMessage(message);
}

// Serves both the first registration and every keep-alive, which are the same request.
void Repository::sendRegisterRequest()
{
    // The timer may have fired for a session that has ended since.
    if (!m_connected)
        return;
    // One request object serves all sessions, so its signals are connected only once.
    if (!m_registerRequest) {
        m_registerRequest = new AmbRegisterEndptRequest(this);
        AmbRegisterEndptResultFuture *future = m_registerRequest->concreteFuture();
        connect(future, &AmbRegisterEndptResultFuture::decoded, this, &Repository::onRegisterEndptFinished);
        connect(future, &AmbFuture::timeout, this, &Repository::onRegisterTimeout);
        connect(future, &AmbFuture::error, this, &Repository::onRegisterError);
    }
    // Filled in at each send, since a new connection has a new local pair.
    m_registerRequest->setPrivateAddress(m_privateAddress);
    m_registerRequest->setPrivatePort(m_privatePort);
    m_registerRequest->setBindingTag(m_hostName);
    m_protocol->sendRequest(m_registerRequest, m_requestTimeout, RequestInterval);
}

void Repository::onRegisterEndptFinished(const AmbRegisterEndptResult &result)
{
    m_registerTimeouts = 0;
    const EndptArxEntry entry = result.endptArxEntry();
    // Must be worked out before the entry is replaced. If the first answer brings id 7, the list
    // is read; further answers with 7 only restart the timer, and an answer with 9 reads the list
    // again.
    const bool known = entry.endptId() == m_ownEntry.endptId();
    m_ownEntry = entry;
    if (known) {
        startKeepAliveDelay();
        return;
    }
    m_ownEntry.dump();
    sendListRequest(); // the keep-alive starts when the list is complete
}

void Repository::onRegisterTimeout()
{
    // One timeout is forgiven: the count goes from 0 to 1 and the next try follows after the
    // keep-alive delay. A second in a row ends the session. An answer, an error or a new
    // connection sets the count back to 0.
    if (m_registerTimeouts++ == 0) {
        SV_TRACE_DEBUG << objectName() << "Repository Server not responding to register request. Attempt "
                       << m_registerTimeouts;
        startKeepAliveDelay();
        return;
    }
    fail(noRegisterResponse, "Repository::onRegisterTimeout",
         "Reservation & Relay Server not responding to register request.");
}

void Repository::onRegisterError(const QString &errorString)
{
    SV_TRACE_DEBUG << objectName() << "Repository::onRegisterError" << errorString;
    if (!m_connected)
        return; // a session that is being closed
    // A refusal or a socket failure: tell the user and try again later.
    m_registerTimeouts = 0;
    emit error(errorString);
    startKeepAliveDelay();
}

// Gives up the session on this side: listeners get the error and then an empty list. The socket is
// not closed here, so a later detach() can still sign off.
void Repository::fail(const QString &text, const char *where, const char *traceText)
{
    emit error(text);
    SV_TRACE_ERROR << objectName() << where << traceText;
    m_connected = false;
    m_keepAliveTimer.stop();
    resetList();
    emit updated(m_endpoints);
}

void Repository::resetList()
{
    m_endpoints.clear();
    m_listStart = 0;
}

void Repository::sendListRequest()
{
    if (!m_listRequest) {
        m_listRequest = new AmbListEndptRequest(this);
        AmbListEndptResultFuture *future = m_listRequest->concreteFuture();
        connect(future, &AmbListEndptResultFuture::decoded, this, &Repository::onListEndptFinished);
        connect(future, &AmbFuture::timeout, this, &Repository::onListTimeout);
        connect(future, &AmbFuture::error, this, &Repository::onListError);
    }
    // The single request object is busy with a page. The wish is noted, and the answer to that
    // page starts the listing over.
    if (m_listInFlight) {
        m_relistWanted = true;
        return;
    }
    resetList();
    sendListPage();
}

// Asks for the page at m_listStart. A new listing comes here through sendListRequest(), which sets
// the start to 0, and later pages come through nextRequest().
void Repository::sendListPage()
{
    m_listRequest->setStartIndex(m_listStart);
    m_listRequest->setEndIndex(m_listStart + PageSpan);
    m_listInFlight = true;
    m_protocol->sendRequest(m_listRequest, m_requestTimeout, RequestInterval);
}

void Repository::nextRequest(quint32 count)
{
    // Moves on by the entries received, not by the page span, so a short page leaves no gap: after
    // pages of 20 and 15 the next one starts at 35.
    m_listStart += count;
    sendListPage();
}

void Repository::onListEndptFinished(const AmbListEndptResult &result)
{
    m_listInFlight = false;
    // The page just received is dropped, because the new listing begins with an empty table.
    if (m_relistWanted) {
        m_relistWanted = false;
        sendListRequest();
        return;
    }
    const EndptArxEntryValues entries = result.endptArxEntries();
    SV_TRACE_DEBUG << objectName() << "!!!!!!List size so far. " << m_endpoints.size() << "Total size "
                   << result.totalEntries();
    // Fixed by the first page, so that a total growing during the listing cannot prolong it: with
    // a first total of 50 under the limit, the bound stays 50 even if a later page says 60.
    if (m_listStart == 0)
        m_listBound = qMin(result.totalEntries(), MaxListedEndpoints);
    for (const EndptArxEntry &entry : entries) {
        const EndptAddrPort key = entry.publicAddrPort();
        const auto found = m_endpoints.constFind(key);
        // An identical entry is skipped. One with the same public pair but other contents replaces
        // the old one below, even when the table is full.
        if (found != m_endpoints.constEnd() && *found == entry) {
            SV_TRACE_DEBUG << objectName() << "Hash table already has entry " << key.address().toString()
                           << key.port();
            continue;
        }
        if (found == m_endpoints.constEnd() && quint32(m_endpoints.size()) >= m_listBound)
            continue; // one registered while the list was read: the next listing has it
        m_endpoints.insert(key, entry);
    }

    // The listing goes as far as the first page's total (the server's table, at
    // most) and the current page's; a page without entries, or one that reaches
    // that far, ends it even when entries share a key.
    const quint32 count = quint32(entries.size());
    const quint32 reached = m_listStart + count;
    const quint32 wanted = qMin(result.totalEntries(), m_listBound);
    // With a total of 50, pages of 20, 20 and 10 reach 20, 40 and 50, and the last one ends the
    // listing. If two entries shared a key, the table would hold only 49, but the reached count
    // still stops it.
    if (quint32(m_endpoints.size()) < wanted && count > 0 && reached < wanted) {
        nextRequest(count);
        return;
    }
    // Warns only when the bound cut the list short, not when an empty page ended it early.
    if (count > 0 && reached >= m_listBound && reached < result.totalEntries()) {
        Warning() << "Reservation & Relay Server " << m_serverAddress << ':' << m_serverPort << " claims "
                  << result.totalEntries() << " endpoints, more than " << m_listBound << ": the list ends at "
                  << m_listBound << '.';
    }
    for (const EndptArxEntry &entry : sortedEndpoints()) {
        SV_TRACE_DEBUG << objectName() << "Hash key: " << entry.publicAddrPort().address().toString()
                       << entry.publicAddrPort().port();
        entry.dump();
    }
    // Started before updated() goes out, so that a slot calling detach() stops it again.
    startKeepAliveDelay();
    emit updated(m_endpoints);
}

// Ends the session at the first timeout, unlike a registration, which gets a second try.
void Repository::onListTimeout()
{
    m_listInFlight = false;
    m_relistWanted = false;
    fail(noListResponse, "Repository::onListTimeout", "Reservation & Relay Server not responding to list command.");
}

void Repository::onListError(const QString &errorString)
{
    SV_TRACE_DEBUG << objectName() << "Repository::onListError" << errorString;
    // Both flags are cleared even for a closed session, or the next listing would wait for an
    // answer that never comes.
    m_listInFlight = false;
    m_relistWanted = false;
    if (!m_connected)
        return;
    // The entries gathered so far stay in the table, and no updated() is sent for them.
    emit error(errorString);
    startKeepAliveDelay(); // the registration goes on
}

void Repository::startKeepAliveDelay()
{
    m_keepAliveTimer.start();
}

// A hash has no useful order; sorting by id makes traces and lookups repeatable, and the first
// match is then the one with the lowest id.
EndptArxEntryValues Repository::sortedEndpoints() const
{
    EndptArxEntryValues entries = m_endpoints.values();
    std::stable_sort(entries.begin(), entries.end(), [](const EndptArxEntry &a, const EndptArxEntry &b) {
        return a.endptId() < b.endptId();
    });
    return entries;
}

// Turns a pair into the public pairs that reach it, and never returns an empty list. A known
// public pair stands for itself, a private pair gives the public pair of every agent that has it,
// and an unknown pair comes back unchanged. Two agents sharing one private pair therefore yield
// two results.
QList<EndptAddrPort> Repository::resolveAddress(const QHostAddress &address, quint32 port) const
{
    const EndptAddrPort pair(address, port);
    SV_TRACE_DEBUG << objectName() << "Looking in hash table for " << address.toString() << port;
    if (m_endpoints.contains(pair)) {
        SV_TRACE_DEBUG << objectName() << "Is a public address. Found using hash. ";
        return {pair};
    }
    SV_TRACE_DEBUG << objectName() << "Is a private address. Parsing list";
    QList<EndptAddrPort> result;
    // Agents behind different address translators may share a private pair.
    for (const EndptArxEntry &entry : sortedEndpoints()) {
        if (entry.privateAddrPorts().contains(pair))
            result << entry.publicAddrPort();
    }
    if (result.isEmpty()) {
        SV_TRACE_DEBUG << objectName() << "No matches found, returning address as is " << address.toString()
                       << port;
        result << pair;
    }
    return result;
}

QList<EndptAddrPort> Repository::resolveAddresses(const QList<QHostAddress> &addresses, quint32 port) const
{
    SV_TRACE_DEBUG << objectName() << "Looking in hash table for list of addresses ";
    QList<EndptAddrPort> result;
    // The results are joined in the order of the addresses, and duplicates are kept.
    for (const QHostAddress &address : addresses)
        result << resolveAddress(address, port);
    return result;
}

// A literal address always gives at least one pair, but a name that nobody registered gives an
// empty list. For a name the port plays no part: the result carries each entry's public port.
QList<EndptAddrPort> Repository::findHostAddresses(const QString &host, quint32 port) const
{
    SV_TRACE_DEBUG << objectName() << "Looking in hash table for host " << host;
    const QHostAddress address(host);
    if (!address.isNull())
        return resolveAddress(address, port);
    SV_TRACE_DEBUG << objectName() << "Looking in hash table for name " << host;
    QList<EndptAddrPort> result;
    for (const EndptArxEntry &entry : sortedEndpoints()) {
        if (entry.bindingTag() == host)
            result << entry.publicAddrPort();
    }
    return result;
}

// Gives null when the host is not in the table or there is no protocol to the server. The
// destination is sought by name, then by public pair, then by private pair; where several agents
// match, only the one with the lowest id is used.
AmbRelayProtocol *Repository::createRelayProtocol(QObject *parent, const QString &host, quint32 port)
{
    SV_TRACE_DEBUG << objectName() << "Trying to creating a Relay Protocol for host " << host;
    const QHostAddress address(host);
    const EndptAddrPort pair(address, port);
    // Must stay alive to the end of the method, because destination may point into it.
    const EndptArxEntryValues entries = sortedEndpoints();
    const EndptArxEntry *destination = nullptr;
    if (address.isNull()) {
        const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                        [&](const EndptArxEntry &e) { return e.bindingTag() == host; });
        destination = found == entries.cend() ? nullptr : &*found;
    } else if (m_endpoints.contains(pair)) {
        destination = &*m_endpoints.constFind(pair);
    } else {
        const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const EndptArxEntry &e) {
            return e.privateAddrPorts().contains(pair);
        });
        destination = found == entries.cend() ? nullptr : &*found;
    }
    if (!destination) {
        SV_TRACE_DEBUG << objectName() << "Host not registered. Relay not possible " << host;
        return nullptr;
    }
    if (!m_protocol) {
        SV_TRACE_DEBUG << objectName() << "no connection to the Reservation & Relay Server; relay not possible";
        return nullptr;
    }
    SV_TRACE_DEBUG << objectName() << host << " is registered with the Repository ";
    auto *relay = new AmbRelayProtocol(parent);
    // The relay uses the socket of the server connection and opens none of its own.
    relay->attachSocket(m_protocol->socket());
    relay->setDestId(destination->endptId());
    relay->setDestTag(destination->bindingTag());
    // The private pair is used even if the host was found by its public one; the id and tag go
    // with it to name the endpoint.
    relay->setDestAddress(destination->privateAddress());
    relay->setDestService(destination->privatePort());
    // The source side is this host as the server last confirmed it, so these fields have content
    // only after a register answer.
    relay->setSrcId(m_ownEntry.endptId());
    relay->setSrcTag(m_ownEntry.bindingTag());
    relay->setSrcAddress(m_ownEntry.privateAddress());
    relay->setSrcService(m_ownEntry.privatePort());
    SV_TRACE_DEBUG << objectName() << "Relay Protocol Connecting to host " << host;
    return relay;
}
