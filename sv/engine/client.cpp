/*
 * Runs queries and WiFi commands for one interface through command objects that are made on first
 * use and kept. Each request method checks the protocol, gets its command from command(), gives a
 * new one the interface index and starts it with run(). The command's finished signal then reaches
 * a slot that turns the end state into updated, connectSent, disconnected, timeout or error. Index
 * and protocol are handed over only when a command is created, so both must be set before the
 * first request of that kind.
 */
#include "client.h"

#include "agentproto/ambprotocol.h"

#include "agentproto/connectclientcommand.h"
#include "agentproto/disconnectclientcommand.h"
#include "agentproto/flow.h"
#include "agentproto/ifchangeinfocommand.h"
#include "agentproto/ifinfocommand.h"
#include "agentproto/oidinfocommand.h"
#include "agentproto/scancommand.h"
#include "base/namecounter.h"
#include "base/trace.h"
#include "device.h"
#include "flowmanager.h"

static int traceLevel = 1;

static NameCounter clientNames(QStringLiteral("client"));

static constexpr quint32 ConnectTimeout = 30000;

Client::Client(QObject *parent) : QObject(parent)
{
    setObjectName(clientNames.take());
}

AmbProtocol *Client::protocol() const
{
    return m_protocol;
}

void Client::setProtocol(AmbProtocol *protocol)
{
    m_protocol = protocol;
}

void Client::setFlowManager(FlowManager *manager)
{
    m_flowManager = manager;
}

// Null once Device::deleteClients() has taken the parent away, so the getters built on this must
// cope with a missing owner.
Device *Client::device() const
{
    return qobject_cast<Device *>(parent());
}

QString Client::profile() const
{
    return device() ? device()->profile() : QString();
}

QString Client::service() const
{
    return device() ? device()->service() : QString();
}

QByteArray Client::oidValue() const
{
    return m_oidInfo ? m_oidInfo->oidValue() : QByteArray();
}

BssidEntryValues Client::bssidEntries() const
{
    return m_scan ? m_scan->bssidEntries() : BssidEntryValues();
}

FlowManager *Client::flowManager() const
{
    // m_flowManager is a QPointer: after the set manager is deleted it reads as null and the
    // search beside the device applies again.
    if (m_flowManager)
        return m_flowManager;
    const Device *owner = device();
    if (!owner || !owner->parent())
        return nullptr;
    return owner->parent()->findChild<FlowManager *>(QString(), Qt::FindDirectChildrenOnly);
}

QString Client::displayName() const
{
    const Device *owner = device();
    // The same pattern as below with all three parts empty.
    if (!owner)
        return QStringLiteral(" [:]");
    // arg() with all three texts replaces them in one pass, so a "%2" inside the alias is not
    // expanded.
    return QStringLiteral("%1 [%2:%3]").arg(owner->alias(), owner->address(), owner->service());
}

void Client::bindFlow(Flow *flow) const
{
    flow->setProtocol(m_protocol);
}

bool Client::hasProtocol(const char *routine) const
{
    // Null before setProtocol() and after the protocol was deleted. The request is then dropped
    // with a trace line only: no signal tells the caller.
    if (m_protocol)
        return true;
    SV_TRACE_WARNING << routine << "protocol is not set";
    return false;
}

// slot is the member pointer itself, so the new command is stored through it and the next request
// finds it. Signals are connected only at creation; connecting at each request would run the
// finished slot several times per answer.
template <typename C>
C *Client::command(C *&slot, void (Client::*finished)(), void (Client::*update)(const QString &))
{
    if (!slot) {
        slot = new C(this);
        connect(slot, &Command::finished, this, finished);
        connect(slot, &Command::update, this, update);
        slot->setProtocol(m_protocol);
    }
    return slot;
}

static void run(Command *command)
{
    command->reset();
    command->execute();
}

void Client::ifInfo()
{
    if (!hasProtocol("Client::sendIfInfoRequest"))
        return;
    // Noted before command() fills the pointer, which would hide that the command is new.
    const bool created = !m_ifInfo;
    command(m_ifInfo, &Client::onIfInfoFinished, &Client::onIfInfoUpdate);
    if (created)
        m_ifInfo->setInterfaceIndex(m_index);
    run(m_ifInfo);
}

void Client::oidInfo(quint32 oidCode)
{
    if (!hasProtocol("Client::sendOidInfoRequest"))
        return;
    const bool created = !m_oidInfo;
    command(m_oidInfo, &Client::onOidInfoFinished, &Client::onOidInfoUpdate);
    if (created)
        m_oidInfo->setInterfaceIndex(m_index);
    // Unlike the index, the code can differ from call to call and is set each time.
    m_oidInfo->setCode(oidCode);
    run(m_oidInfo);
}

void Client::ifChangeInfo()
{
    if (!hasProtocol("Client::sendIfChangeInfoRequest"))
        return;
    const bool created = !m_ifChangeInfo;
    command(m_ifChangeInfo, &Client::onIfChangeInfoFinished, &Client::onIfChangeInfoUpdate);
    if (created)
        m_ifChangeInfo->setInterfaceIndex(m_index);
    run(m_ifChangeInfo);
}

void Client::scan()
{
    if (!hasProtocol("Client::doScan"))
        return;
    const bool created = !m_scan;
    command(m_scan, &Client::onScanFinished, &Client::onScanUpdate);
    if (created)
        m_scan->setIndex(m_index);
    run(m_scan);
}

void Client::connectToSsid(const QString &ssid)
{
    if (!hasProtocol("Client::doConnectToSsid"))
        return;
    const bool created = !m_connect;
    command(m_connect, &Client::onConnectFinished, &Client::onConnectUpdate);
    if (created) {
        m_connect->setIndex(m_index);
        m_connect->setSsid(ssid);
        m_connect->setConnectTimeout(ConnectTimeout);
        m_connect->setAttempts(1);
    }
    run(m_connect);
}

void Client::disconnect()
{
    if (!hasProtocol("Client::doDisconnect"))
        return;
    const bool created = !m_disconnect;
    command(m_disconnect, &Client::onDisconnectFinished, &Client::onDisconnectUpdate);
    if (created)
        m_disconnect->setIndex(m_index);
    run(m_disconnect);
}

bool Client::reportFailure(int state)
{
    if (state == Command::Error) {
        emit error();
        return true;
    }
    if (state == Command::Timeout) {
        emit timeout();
        return true;
    }
    return false;
}

void Client::onIfInfoFinished()
{
    if (reportFailure(m_ifInfo->state()))
        return;
    const AmbClient answer = m_ifInfo->ifInfo();
    // The record is made at the first good answer and then overwritten in place, so a pointer from
    // client() stays usable while this Client lives.
    if (!m_record)
        m_record = new AmbClient(this);
    if (*m_record != answer)
        *m_record = answer;
    // Sent for an unchanged record as well: Device::onResyncClientUpdated() counts on a signal for
    // a good answer to see its resync end.
    emit updated(answer);
}

void Client::onOidInfoFinished()
{
    if (!reportFailure(m_oidInfo->state()))
        emit updated(m_oidInfo->oidValue());
}

void Client::onScanFinished()
{
    if (reportFailure(m_scan->state()))
        return;
    SV_TRACE_DEBUG << objectName() << "<<< SCANNED >>>";
    emit updated(m_scan->bssidEntries());
}

// The agent answers a connect or disconnect before it acts, so only a lost
// answer is told apart.
void Client::onConnectFinished()
{
    if (m_connect->state() == Command::Timeout)
        emit timeout();
    else
        emit connectSent();
}

void Client::onDisconnectFinished()
{
    if (m_disconnect->state() == Command::Timeout) {
        emit timeout();
        return;
    }
    SV_TRACE_DEBUG << objectName() << "<<< DISCONNECTED >>>";
    emit disconnected();
}

// A failed change query leaves the kept list and emits nothing.
void Client::onIfChangeInfoFinished()
{
    if (m_ifChangeInfo->state() != Command::Complete)
        return;
    const IfChangeValues changes = m_ifChangeInfo->ifChangeValues();
    // No signal for an unchanged list, unlike onIfInfoFinished().
    if (changes == m_ifChanges)
        return;
    m_ifChanges = changes;
    emit updated(m_ifChanges);
}

// The update slots only trace progress; results go out through the finished slots.
void Client::onIfInfoUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onIfInfoUpdate" << status;
}

void Client::onOidInfoUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onOidInfoUpdate" << status;
}

void Client::onIfChangeInfoUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onIfChangeInfoUpdate" << status;
}

void Client::onScanUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onScanUpdate" << status;
}

void Client::onConnectUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onConnectUpdate" << status;
}

void Client::onDisconnectUpdate(const QString &status)
{
    SV_TRACE_DEBUG << "Client::onDisconnectUpdate" << status;
}
