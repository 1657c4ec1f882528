/*
 * Runs a console session with a device: attach() resolves the address, logs in and steps up to
 * Reserved, and detach() steps back and logs out. The pending flag marks an attach or detach under
 * way, and further operations are refused until it clears. Failures, closes and timeouts all end
 * in setDetached(), which releases the timers, the lookup and the protocol. The bridge follows
 * through signals; stateChanged carries the pending flag, so that flag has to be set before
 * setState() is called.
 */
#include "ecodevice.h"

#include "tlxprotocol.h"

#include "base/enumkey.h"
#include "base/namecounter.h"
#include "base/trace.h"

static int traceLevel = 1;

static NameCounter deviceNames(QStringLiteral("eco:device"));

const QString EcoDevice::UserName = QStringLiteral("kestro");

EcoDevice::EcoDevice(QObject *parent)
    : QObject(parent), DeviceSettings(QStringLiteral("5000")), m_status(new AmbStatus(this))
{
    setObjectName(deviceNames.take());
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setInterval(LoginTimeout);
    m_logoutTimer.setSingleShot(true);
    m_logoutTimer.setInterval(LogoutTimeout);
    connect(&m_loginTimer, &QTimer::timeout, this, &EcoDevice::onLoginTimeout);
    connect(&m_logoutTimer, &QTimer::timeout, this, &EcoDevice::onLogoutTimeout);
    SV_TRACE_DEBUG << objectName() << "created";
}

EcoDevice::~EcoDevice()
{
    // A lookup still running must not deliver its result to a deleted object.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    SV_TRACE_DEBUG << objectName() << "destroyed";
}

// Zero or a negative value keeps the interval in use.
void EcoDevice::setTimeouts(int loginTimeout, int logoutTimeout)
{
    if (loginTimeout > 0)
        m_loginTimer.setInterval(loginTimeout);
    if (logoutTimeout > 0)
        m_logoutTimer.setInterval(logoutTimeout);
}

// ---- settings -------------------------------------------------------------

bool EcoDevice::isIdle() const
{
    return m_state == DeviceStates::Detached && !m_pending;
}

// Connections to a bridge in the GUI thread are queued, and Qt drops them when
// either side is deleted.
void EcoDevice::setBridge(QObject *bridge)
{
    if (m_bridge)
        disconnect(this, nullptr, m_bridge, nullptr);
    m_bridge = bridge;
    if (!bridge)
        return;
    // The bridge is known only as a QObject, so the connections are made by name. A slot renamed
    // there still compiles here and fails only at run time.
    connect(this, SIGNAL(attached(QObject *)), bridge, SLOT(z_attached(QObject *)));
    connect(this, SIGNAL(stateChanged(DeviceStates::State, bool)), bridge, SLOT(z_stateChanged(DeviceStates::State, bool)));
    connect(this, SIGNAL(linkChanged(DeviceStates::Link)), bridge, SLOT(z_linkChanged(DeviceStates::Link)));
    connect(this, SIGNAL(updated(AmbStatus)), bridge, SLOT(z_updated(AmbStatus)));
    connect(this, SIGNAL(error(QString)), bridge, SLOT(z_error(QString)));
}

void EcoDevice::setAssociatedDevice(QObject *device)
{
    if (device) {
        SV_TRACE_DEBUG << objectName() << "association =" << device->objectName();
    } else {
        SV_TRACE_DEBUG << objectName() << "association = null";
    }
    m_associatedDevice = device;
}

// ---- operations -----------------------------------------------------------

bool EcoDevice::refusedWhilePending(const char *operation)
{
    if (!m_pending)
        return false;
    SV_TRACE_DEBUG << objectName() << "pending operation, ignoring" << operation;
    return true;
}

void EcoDevice::setState(DeviceStates::State state)
{
    m_state = state;
    SV_TRACE_DEBUG << objectName() << "state =" << enumKey<DeviceStates::State>(state);
    emit stateChanged(state, m_pending);
}

void EcoDevice::attach()
{
    if (refusedWhilePending("attach"))
        return;
    if (m_state != DeviceStates::Detached) {
        SV_TRACE_DEBUG << objectName() << "not detached, ignoring attach";
        return;
    }
    m_pending = true;
    SV_TRACE_DEBUG << objectName() << "<<< ATTACHING >>>";
    setState(DeviceStates::Attaching);
    // Started before the lookup, so the limit covers resolving the name as well as logging in.
    m_loginTimer.start();
    QHostAddress literal;
    // setAddress() accepts only a numeric address, which needs no lookup; a host name makes it
    // return false.
    if (literal.setAddress(address())) {
        login(literal);
        return;
    }
    m_lookupId = QHostInfo::lookupHost(address(), this, SLOT(onLookup(QHostInfo)));
}

void EcoDevice::onLookup(const QHostInfo &info)
{
    // The lookup is over, so its id is cleared before setDetached() could try to abort it.
    m_lookupId = -1;
    // The attach may have ended, for instance by timeout, while the result was on its way.
    if (m_state != DeviceStates::Attaching)
        return;
    if (lookupFailed(info)) {
        emit error(info.errorString());
        setDetached();
        return;
    }
    m_addresses = info.addresses();
    nextAddress();
}

// Only the first IPv4 address is tried: a failing login ends the attach.
void EcoDevice::nextAddress()
{
    if (m_state != DeviceStates::Attaching) {
        SV_TRACE_DEBUG << objectName() << "nextAddress while not attaching";
        return;
    }
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            login(address);
            return;
        }
    }
    // Reached when the host has no IPv4 address, for example when it resolves to IPv6 only.
    emit error(QStringLiteral("No reply from host"));
    setDetached();
}

void EcoDevice::login(const QHostAddress &address)
{
    if (m_protocol) {
        // A protocol left from before is silenced, so that its late signals cannot end the new
        // session.
        disconnect(m_protocol, nullptr, nullptr, nullptr);
        m_protocol->deleteLater();
    }
    m_protocol = new TlxProtocol(this);
    connect(m_protocol, &TlxProtocol::ready, this, &EcoDevice::onReady);
    connect(m_protocol, &TlxProtocol::disconnected, this, &EcoDevice::onDisconnect);
    connect(m_protocol, &TlxProtocol::socketError, this, &EcoDevice::onSocketError);
    SV_TRACE_DEBUG << objectName() << "now using protocol" << m_protocol->objectName();
    // toUShort() gives 0 for text that is no valid port: "5000" becomes 5000, "70000" becomes 0.
    m_protocol->login(address, service().toUShort(), UserName);
}

// Reserving takes no exchange with the device, so Attached, Reserving and Reserved are reported
// within this one call. The pending flag stays set until the last of them, so a detach() called
// from a slot on attached() is refused.
void EcoDevice::onReady(const QString &deviceType)
{
    if (m_state != DeviceStates::Attaching)
        return;
    m_loginTimer.stop();
    m_deviceType = deviceType;
    SV_TRACE_DEBUG << objectName() << "device type =" << deviceType;
    SV_TRACE_DEBUG << objectName() << "<<< ATTACHED >>>";
    setState(DeviceStates::Attached);
    if (m_bridge) {
        connect(m_bridge, SIGNAL(z_detach()), this, SLOT(detach()));
        connect(m_bridge, SIGNAL(z_refresh()), this, SLOT(refresh()));
    }
    emit attached(this);
    SV_TRACE_DEBUG << objectName() << "<<< RESERVING >>>";
    setState(DeviceStates::Reserving);
    SV_TRACE_DEBUG << objectName() << "<<< RESERVED >>>";
    // Cleared before the state is reported, so listeners see Reserved as settled and may detach
    // from there.
    m_pending = false;
    setState(DeviceStates::Reserved);
    if (m_deviceType == QLatin1String("WiFi"))
        emit deviceReady();
}

void EcoDevice::detach()
{
    if (refusedWhilePending("detach"))
        return;
    if (m_state == DeviceStates::Detached) {
        SV_TRACE_DEBUG << objectName() << "already detached, ignoring detach";
        return;
    }
    SV_TRACE_DEBUG << objectName() << "<<< RELEASING >>>";
    // Releasing sends nothing to the device either; the two states are only reported before the
    // real logout starts.
    setState(DeviceStates::Releasing);
    SV_TRACE_DEBUG << objectName() << "<<< ATTACHED >>>";
    setState(DeviceStates::Attached);
    m_pending = true;
    SV_TRACE_DEBUG << objectName() << "<<< DETACHING >>>";
    setState(DeviceStates::Detaching);
    emit detaching();
    // Runs while the logout is under way: a close reaches setDetached() through onDisconnect(),
    // and a console that stays open gets there through the timeout.
    m_logoutTimer.start();
    if (m_protocol)
        m_protocol->logout();
}

void EcoDevice::refresh()
{
    if (refusedWhilePending("refresh"))
        return;
    if (m_state == DeviceStates::Detached || m_state == DeviceStates::Attaching || m_state == DeviceStates::Detaching) {
        SV_TRACE_DEBUG << objectName() << "not attached, ignoring refresh";
    }
}

void EcoDevice::onSocketError(QAbstractSocket::SocketError)
{
    // Read before setDetached(), which lets go of the protocol that holds the text.
    const QString text = m_protocol ? m_protocol->socket()->errorString() : QString();
    SV_TRACE_DEBUG << objectName() << "socket error:" << text;
    // The user learns why the console could not be reached.
    if (m_state == DeviceStates::Attaching)
        emit error(text);
    setDetached();
}

void EcoDevice::onDisconnect()
{
    setDetached();
}

// A console that never shows its prompt, or rejected the user name, would keep
// the session attaching for ever.
void EcoDevice::onLoginTimeout()
{
    if (m_state != DeviceStates::Attaching)
        return;
    SV_TRACE_WARNING << objectName() << "console login timed out";
    emit error(QStringLiteral("No reply from host"));
    setDetached();
}

void EcoDevice::onLogoutTimeout()
{
    if (m_state != DeviceStates::Detaching)
        return;
    SV_TRACE_WARNING << objectName() << "console did not close after quit";
    setDetached();
}

// May be called again for the same ending, for example by an error followed by a disconnect: the
// releases then find nothing to do, and Detached is reported only once.
void EcoDevice::setDetached()
{
    m_loginTimer.stop();
    m_logoutTimer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_protocol) {
        // This often runs inside a signal of the protocol itself, so its deletion is deferred, and
        // it is disconnected so that nothing more arrives meanwhile.
        disconnect(m_protocol, nullptr, this, nullptr);
        m_protocol->deleteLater();
        m_protocol = nullptr;
    }
    // Cleared before Detached is reported, so a listener may attach again straight from that
    // signal.
    m_pending = false;
    if (m_state == DeviceStates::Detached)
        return;
    SV_TRACE_DEBUG << objectName() << "<<< DETACHED >>>";
    setState(DeviceStates::Detached);
}
