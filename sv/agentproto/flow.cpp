/*
 * Drives one flow on an agent through five commands that it owns. A public call such as start()
 * resets and executes a command unless the flow is already in the target state; the command's
 * finished() then comes back to a slot, which lets finishedBadly() deal with a timeout or error
 * first and otherwise enters the new state and emits its signal. The flow's parameters are stored
 * in the set-up command and not here. The flow number, protocol and request waits are copied into
 * each command, so new commands must be given them again.
 */
#include "flow.h"

#include "base/trace.h"
#include "flowrequestcommand.h"
#include "readstatcommand.h"
#include "setupflowcommand.h"

static int traceLevel = 1;

Flow::Flow(QObject *parent)
    : QObject(parent), m_requestTimeout(AmbProtocol::DefaultTimeout), m_requestInterval(AmbProtocol::DefaultInterval)
{
    createCommands();
}

// Runs in the constructor and again from init(), so what it sets up must not depend on earlier
// commands.
void Flow::createCommands()
{
    m_readStat = new ReadStatCommand(this);
    m_setup = new SetupFlowCommand(this);
    m_stop = new StopFlowCommand(this);
    m_disconnect = new DisconnectFlowCommand(this);
    m_destroy = new DestroyFlowCommand(this);
    // New commands start with the protocol's default waits; this gives them the flow's own.
    setRequestTimeouts(m_requestTimeout, m_requestInterval);

    connect(m_setup, &Command::finished, this, &Flow::onStarted);
    connect(m_setup, &Command::update, this, &Flow::onSetupUpdate);
    connect(m_stop, &Command::finished, this, &Flow::onStopped);
    connect(m_disconnect, &Command::finished, this, &Flow::onDisconnected);
    connect(m_destroy, &Command::finished, this, &Flow::onDestroyed);
    connect(m_readStat, &Command::finished, this, &Flow::onReadStatsFinished);
}

// Whatever is listed here takes part in setRequestTimeouts(), setProtocol(), init() and reset(); a
// command left out would miss all four.
QList<ProtocolCommand *> Flow::commands() const
{
    return {m_readStat, m_setup, m_stop, m_disconnect, m_destroy};
}

void Flow::setRequestTimeouts(int timeout, int interval)
{
    m_requestTimeout = timeout;
    m_requestInterval = interval;
    for (ProtocolCommand *command : commands())
        command->setRequestTimeouts(timeout, interval);
}

AmbStat Flow::stats() const
{
    return m_readStat->stats();
}

// Written out for each command because setFlowNum() is not part of ProtocolCommand, so the
// commands() list cannot reach it.
void Flow::setFlowNumber(quint32 number)
{
    m_flowNumber = number;
    m_setup->setFlowNum(number);
    m_readStat->setFlowNum(number);
    m_stop->setFlowNum(number);
    m_disconnect->setFlowNum(number);
    m_destroy->setFlowNum(number);
}

void Flow::setProtocol(AmbProtocol *prot)
{
    // This copy only serves protocol(); the commands send through the pointer they are handed
    // below.
    m_protocol = prot;
    for (ProtocolCommand *command : commands())
        command->setProtocol(prot);
}

void Flow::run(Command *command)
{
    command->reset();
    command->execute();
}

// The guard looks at the last state reached, not at a request under way. After Timeout or Error no
// guard matches, so each of the four requests can be sent again.
void Flow::start()
{
    if (m_state != Started)
        run(m_setup);
}

void Flow::stop()
{
    if (m_state != Stopped)
        run(m_stop);
}

void Flow::disconnect()
{
    if (m_state != Disconnected)
        run(m_disconnect);
}

// A new flow begins as Destroyed, so this sends nothing until another request has changed the
// state.
void Flow::destroy()
{
    if (m_state != Destroyed)
        run(m_destroy);
}

void Flow::readStats()
{
    run(m_readStat);
}

void Flow::init()
{
    for (ProtocolCommand *command : commands()) {
        // Deletion waits for the event loop, and until then an old command could still finish and
        // change the state of the renewed flow. The qualified name is needed because
        // Flow::disconnect() hides the one from QObject.
        QObject::disconnect(command, nullptr, this, nullptr);
        command->deleteLater();
    }
    m_state = Destroyed;
    createCommands();
}

// Keeps the command objects and their connections, unlike init(). The state returns to Destroyed
// without a signal, and the last failure text stays.
void Flow::reset()
{
    for (ProtocolCommand *command : commands())
        command->reset();
    m_state = Destroyed;
}

// Gives true when it has handled the end, so the caller must not enter its success state. The
// signal carries the state before the failure: a stop that times out on a started flow emits
// timeout(1), then leaves the state at Timeout.
bool Flow::finishedBadly(Command *command, bool socketError)
{
    const State lastState = m_state;
    if (command->state() == Command::Timeout || command->state() == Command::Error)
        m_failure = command->status();
    if (command->state() == Command::Timeout) {
        emit timeout(int(lastState));
        m_state = Timeout;
        return true;
    }
    if (command->state() == Command::Error) {
        // The parameter hides the signal of the same name, hence the explicit this.
        if (socketError)
            emit this->socketError();
        else
            emit error(int(lastState));
        m_state = Error;
        return true;
    }
    return false;
}

void Flow::enter(State state, void (Flow::*signal)())
{
    // Set before the signal, so that a slot reading state() sees the new one.
    m_state = state;
    emit(this->*signal)();
}

void Flow::onStarted()
{
    // Only the set-up tells socket errors apart; the other commands report every error through
    // error().
    if (!finishedBadly(m_setup, m_setup->hasSocketError()))
        enter(Started, &Flow::started);
}

void Flow::onStopped()
{
    if (!finishedBadly(m_stop))
        enter(Stopped, &Flow::stopped);
}

void Flow::onDisconnected()
{
    if (!finishedBadly(m_disconnect))
        enter(Disconnected, &Flow::disconnected);
}

void Flow::onDestroyed()
{
    if (!finishedBadly(m_destroy))
        enter(Destroyed, &Flow::destroyed);
}

// Success leaves the state alone, since reading counters changes nothing in the flow; a timeout or
// error does move it to Timeout or Error.
void Flow::onReadStatsFinished()
{
    if (!finishedBadly(m_readStat))
        emit statsReceived();
}

void Flow::onSetupUpdate(const QString &status)
{
    // Only traced: the state changes when the command finishes, not on a status text.
    if (status.contains(QLatin1String("DEVICE ERROR:"))) {
        SV_TRACE_WARNING << "Flow::onSetupUpdate" << status;
    }
}

quint32 Flow::rxFlowNumber() const { return m_setup->rxFlowNumber(); }
void Flow::setRxFlowNumber(quint32 number) { m_setup->setRxFlowNumber(number); }
quint32 Flow::index() const { return m_setup->index(); }
void Flow::setIndex(quint32 index) { m_setup->setIndex(index); }
AmbFlowSetupRequest::TrafficMode Flow::trafficMode() const { return m_setup->trafficMode(); }
void Flow::setTrafficMode(AmbFlowSetupRequest::TrafficMode mode) { m_setup->setTrafficMode(mode); }
AmbFlowSetupRequest::EndPoint Flow::endPoint() const { return m_setup->endPoint(); }
void Flow::setEndPoint(AmbFlowSetupRequest::EndPoint endPoint) { m_setup->setEndPoint(endPoint); }
AmbFlowSetupRequest::BindLevel Flow::bindLevel() const { return m_setup->bindLevel(); }
void Flow::setBindLevel(AmbFlowSetupRequest::BindLevel level) { m_setup->setBindLevel(level); }
// The command's port is cut to its low 16 bits; values written through setSourceService() fit
// already.
quint16 Flow::sourceService() const { return quint16(m_setup->bindPort()); }
void Flow::setSourceService(quint16 port) { m_setup->setBindPort(port); }
QHostAddress Flow::destinationAddress() const { return m_setup->remoteAddress(); }
void Flow::setDestinationAddress(const QHostAddress &address) { m_setup->setRemoteAddress(address); }
quint16 Flow::destinationService() const { return quint16(m_setup->remotePort()); }
void Flow::setDestinationService(quint16 port) { m_setup->setRemotePort(port); }
quint8 Flow::dscp() const { return quint8(m_setup->dscp()); }
void Flow::setDscp(quint8 dscp) { m_setup->setDscp(dscp); }
AmbFlowSetupRequest::SchedulerMode Flow::schedulerMode() const { return m_setup->schedulerMode(); }
void Flow::setSchedulerMode(AmbFlowSetupRequest::SchedulerMode mode) { m_setup->setSchedulerMode(mode); }
bool Flow::chained() const { return m_setup->chained(); }
void Flow::setChained(bool chained) { m_setup->setChained(chained); }
quint32 Flow::payload() const { return m_setup->payload(); }
void Flow::setPayload(quint32 fill) { m_setup->setPayload(fill); }
quint32 Flow::payloadSize() const { return m_setup->payloadSize(); }
void Flow::setPayloadSize(quint32 size) { m_setup->setPayloadSize(size); }
quint32 Flow::rate() const { return m_setup->rate(); }
void Flow::setRate(quint32 rate) { m_setup->setRate(rate); }
quint32 Flow::numFrames() const { return m_setup->numFrames(); }
void Flow::setNumFrames(quint32 frames) { m_setup->setNumFrames(frames); }
