/*
 * Drives a pair of flows through set-up, timed traffic and tear-down as a chain of signals: a
 * handler asks one flow for the next step, and that flow's answer calls the next handler.
 * onExecute() picks the pass from m_flowsReady, m_measured and the two failure flags, so these
 * carry the state from one execution to the next. Failures leave the chain through retry() or
 * failPass(). Subclasses supply the modes, ports and metrics, and may replace single steps of the
 * chain.
 */
#include "traffic.h"

#include "engine/client.h"
#include "engine/clientreference.h"
#include "engine/flowmanager.h"

#include "agentproto/flow.h"
#include "base/notice.h"
#include "base/trace.h"

#include <QMetaEnum>
#include <QTimer>

static int traceLevel = 1;

static const char MobileAgentError[] = "error on Mobile Agent";
static const char StationaryServerError[] = "error on Stationary Server";

Traffic::Traffic(QObject *parent)
    : Command(parent), m_durationTimer(new QTimer(this)), m_settleTimer(new QTimer(this))
{
    m_durationTimer->setSingleShot(true);
    m_settleTimer->setSingleShot(true);
    // The member defaults already hold here, so a new object waits 5 * 1000 = 5000 ms for traffic
    // and 2000 ms for settling until the setters change that.
    m_durationTimer->setInterval(m_duration * 1000);
    m_settleTimer->setInterval(m_settleTime * 1000);
    connect(m_durationTimer, &QTimer::timeout, this, &Traffic::onTimeout);
    connect(m_settleTimer, &QTimer::timeout, this, &Traffic::onSettleTimeout);

    m_surveyFlow = new Flow(this);
    connect(m_surveyFlow, &Flow::started, this, &Traffic::onSurveyStarted);
    connect(m_surveyFlow, &Flow::stopped, this, &Traffic::onSurveyStopped);
    connect(m_surveyFlow, &Flow::disconnected, this, &Traffic::onSurveyDisconnected);
    // qOverload<> picks the destroyed signal without arguments, which a flow gives as a step of
    // the tear-down. QObject's own signal of that name carries a pointer.
    connect(m_surveyFlow, qOverload<>(&Flow::destroyed), this, &Traffic::onSurveyDestroyed);
    connect(m_surveyFlow, &Flow::statsReceived, this, &Traffic::onSurveyStatsReceived);
    connect(m_surveyFlow, &Flow::socketError, this, &Traffic::onSurveySocketError);
    connect(m_surveyFlow, &Flow::error, this, &Traffic::onSurveyError);
    connect(m_surveyFlow, &Flow::timeout, this, &Traffic::onSurveyTimeout);

    m_stationaryFlow = new Flow(this);
    connect(m_stationaryFlow, &Flow::started, this, &Traffic::onStationaryStarted);
    connect(m_stationaryFlow, &Flow::stopped, this, &Traffic::onStationaryStopped);
    connect(m_stationaryFlow, &Flow::disconnected, this, &Traffic::onStationaryDisconnected);
    connect(m_stationaryFlow, qOverload<>(&Flow::destroyed), this, &Traffic::onStationaryDestroyed);
    connect(m_stationaryFlow, &Flow::statsReceived, this, &Traffic::onStationaryStatsReceived);
    connect(m_stationaryFlow, &Flow::socketError, this, &Traffic::onStationarySocketError);
    connect(m_stationaryFlow, &Flow::error, this, &Traffic::onStationaryError);
    connect(m_stationaryFlow, &Flow::timeout, this, &Traffic::onStationaryTimeout);
}

Traffic::Direction Traffic::directionFromText(const QString &text)
{
    bool ok = false;
    // Keys match with their case: "Upstream" gives 0, while "upstream" is no key and ends as
    // Downstream. The ok flag decides, because the value of a failed lookup is no Direction.
    const int value = QMetaEnum::fromType<Direction>().keyToValue(text.toLatin1().constData(), &ok);
    return ok ? Direction(value) : Downstream;
}

AmbStat Traffic::surveyStats() const
{
    return m_surveyFlow->stats();
}

AmbStat Traffic::stationaryStats() const
{
    return m_stationaryFlow->stats();
}

void Traffic::setDuration(int seconds)
{
    m_duration = seconds;
    // The timer keeps its own copy in milliseconds, so the field and the interval must change
    // together. On a running timer, setInterval() starts the wait again from zero.
    m_durationTimer->setInterval(seconds * 1000);
}

void Traffic::setSettleTime(int seconds)
{
    m_settleTime = seconds;
    m_settleTimer->setInterval(seconds * 1000);
}

void Traffic::setRequestTimeouts(int timeout, int interval)
{
    m_surveyFlow->setRequestTimeouts(timeout, interval);
    m_stationaryFlow->setRequestTimeouts(timeout, interval);
}

void Traffic::watch(ClientReference *&slot, ClientReference *reference)
{
    // The old reference is let go first, so one that was replaced can no longer end a pass, and
    // setting the same one again still leaves a single connection.
    if (slot)
        disconnect(slot, &ClientReference::clientLost, this, &Traffic::onClientLost);
    slot = reference;
    if (reference)
        connect(reference, &ClientReference::clientLost, this, &Traffic::onClientLost);
}

void Traffic::setSurveyClient(ClientReference *reference)
{
    // A QPointer cannot bind to the plain pointer reference that watch() takes, hence the local
    // copy that is stored back. A reference deleted meanwhile reads as null and is not
    // disconnected.
    ClientReference *slot = m_surveyClient;
    watch(slot, reference);
    m_surveyClient = slot;
}

void Traffic::setStationaryClient(ClientReference *reference)
{
    ClientReference *slot = m_stationaryClient;
    watch(slot, reference);
    m_stationaryClient = slot;
}

void Traffic::setDirection(Direction direction)
{
    m_direction = direction;
}

Client *Traffic::liveClient(const ClientReference *reference)
{
    // Null has two causes: no reference is set, or the reference has no client at the moment.
    // Callers treat both as a lost client.
    return reference ? reference->client() : nullptr;
}

QString Traffic::referenceName(const ClientReference *reference, const char *fallback)
{
    if (!reference)
        return QLatin1String(fallback);
    if (Client *client = reference->client())
        return client->displayName();
    // With no client present, the name kept by the reference still tells the user which one is
    // meant.
    return reference->name();
}

QString Traffic::surveyName() const
{
    return referenceName(m_surveyClient, "survey client");
}

QString Traffic::stationaryName() const
{
    return referenceName(m_stationaryClient, "stationary client");
}

QString Traffic::directionText() const
{
    // Downstream gives "downstream " with a space at its end, so messages can put the name
    // straight after it. Loopback directions add neither word nor space.
    const QString key = QLatin1String(QMetaEnum::fromType<Direction>().valueToKey(m_direction));
    if (key.contains(QLatin1String("Loopback")))
        return QString();
    return key.toLower() + QLatin1Char(' ');
}

void Traffic::onExecute()
{
    // Cleared for each execution, so that takeMeasurementTurn() can give true once in this pass.
    m_measurementDone = false;
    Client *survey = liveClient(m_surveyClient);
    if (!survey || !liveClient(m_stationaryClient)) {
        // The survey client is checked first, so it is the one named when both are gone. The
        // failure flags and m_flowsReady stay as they are for the next execution.
        const ClientReference *missing = survey ? m_stationaryClient : m_surveyClient;
        const QString remembered = missing ? missing->name() : QString();
        ::Error() << "Failed to complete " << directionText() << m_name << " traffic, no response from "
                << (survey ? "Stationary Server" : "Mobile Agent")
                << (remembered.isEmpty() ? QString() : QStringLiteral(" - ") + remembered);
        setStatusAndError(QStringLiteral("no client"));
        return;
    }
    const bool failed = m_surveyFailed || m_stationaryFailed;
    if (!m_flowsReady && failed) {
        // The set-up pass failed and said so; this measuring pass has nothing to run.
        m_surveyFailed = false;
        // Both flags are cleared so that the execution after this one starts a fresh set-up
        // instead of being skipped too.
        m_stationaryFailed = false;
        setError();
    } else if (m_flowsReady && !m_measured && !failed) {
        startTraffic();
    } else {
        // Reached on the first execution, after a completed measurement, and after a measuring
        // pass that failed. In the last case the failure flags are still set, which setupFlows()
        // relies on.
        beginSetup();
    }
}

void Traffic::beginSetup()
{
    if (!setupFlows()) {
        // Marks the set-up as failed, so that the next execution ends at once instead of
        // measuring. An empty m_setupFailure means that a client was gone or the direction was
        // refused, and the general text is used.
        m_surveyFailed = true;
        failPass(m_setupFailure.isEmpty() ? QLatin1String(MobileAgentError) : m_setupFailure, &Traffic::setError);
    }
}

// True means only that the stationary flow was told to start; the pass completes later, in
// onSurveyStarted(). The failure flags are read as input here and must not be cleared by a caller
// beforehand.
bool Traffic::setupFlows()
{
    m_flowsReady = false;
    m_measured = false;
    m_setupFailure.clear();
    Client *survey = liveClient(m_surveyClient);
    Client *stationary = liveClient(m_stationaryClient);
    if (!survey || !stationary)
        return false;
    AmbFlowSetupRequest::TrafficMode surveyMode;
    AmbFlowSetupRequest::TrafficMode stationaryMode;
    if (!trafficModes(surveyMode, stationaryMode))
        return false;
    FlowManager *manager = survey->flowManager();
    if (!manager) {
        SV_TRACE_WARNING << objectName() << "no flow manager beside" << survey->displayName();
        m_setupFailure = QStringLiteral("no free flow number");
        return false;
    }
    // Asked for on each set-up, retries included, so a retry may get other ports although it keeps
    // its flow number.
    m_portOffset = nextPortOffset(*manager);

    // Read before init(), so that the number can be put back afterwards.
    const quint32 remembered = m_surveyFlow->flowNumber();
    m_surveyFlow->init();
    // A flag still set means that this set-up repeats a failed attempt: the flow keeps the number
    // it has and is not registered again.
    if (m_surveyFailed || m_stationaryFailed) {
        m_surveyFlow->setFlowNumber(remembered);
    } else {
        // The number of the last cycle goes back before the flow takes a new one.
        if (m_flowManager && m_flowManager != manager)
            m_flowManager->releaseFlow(m_surveyFlow);
        m_flowManager = manager;
        if (!manager->registerFlow(m_surveyFlow)) {
            // The flow is left with number 0, which the trace of the failure then shows.
            m_surveyFlow->setFlowNumber(0);
            m_setupFailure = QStringLiteral("no free flow number");
            return false;
        }
    }
    // True when the stationary side receives. Exactly one of the two fillFlow() calls therefore
    // gets receiving = true.
    const bool upstreamReceiver = m_direction == Upstream || m_direction == LoopbackUpstream;
    fillFlow(m_surveyFlow, survey, stationary, m_surveyPort, m_stationaryPort, surveyMode,
             AmbFlowSetupRequest::Client, !upstreamReceiver);

    m_stationaryFlow->init();
    // Both ends carry the same number, but only the survey flow is registered with the manager.
    m_stationaryFlow->setFlowNumber(m_surveyFlow->flowNumber());
    fillFlow(m_stationaryFlow, stationary, survey, m_stationaryPort, m_surveyPort, stationaryMode,
             AmbFlowSetupRequest::Server, upstreamReceiver);

    // Cleared only now, after the number has been chosen and before start(), so that a failure of
    // this attempt sets them anew.
    m_surveyFailed = false;
    m_stationaryFailed = false;
    m_stationaryFlow->start();
    return true;
}

void Traffic::fillFlow(Flow *flow, Client *own, Client *peer, quint16 ownPort, quint16 peerPort,
                       AmbFlowSetupRequest::TrafficMode mode, AmbFlowSetupRequest::EndPoint endPoint, bool receiving)
{
    own->bindFlow(flow);
    flow->setTrafficMode(mode);
    flow->setEndPoint(endPoint);
    flow->setBindLevel(bindLevel());
    // With a port of 5000 and an offset of 3 the flow uses 5003. The peer's port is shifted by the
    // same offset, so the two ends still match. The sum is cut to 16 bits.
    flow->setSourceService(quint16(ownPort + m_portOffset));
    // Rebuilt from the 32-bit value, so the destination is in IPv4 form; an address without one
    // gives 0.
    flow->setDestinationAddress(QHostAddress(peer->ipAddress().toIPv4Address()));
    flow->setDestinationService(quint16(peerPort + m_portOffset));
    flow->setDscp(m_dscp);
    flow->setSchedulerMode(m_schedulerMode);
    flow->setChained(false);
    // Only the receiving flow carries its client's index; the sending one has 0.
    flow->setIndex(receiving ? own->index() : 0);
    flow->setPayload(m_payload);
    flow->setPayloadSize(m_payloadSize);
    flow->setRate(m_rate);
    flow->setNumFrames(m_numFrames);
}

// A set-up pass that already ended (a lost client, an abort) sets nothing more up.
void Traffic::onStationaryStarted()
{
    if (isActive())
        m_surveyFlow->start();
}

void Traffic::onSurveyStarted()
{
    // Set before setComplete(), because the next execution needs it to start the measurement.
    m_flowsReady = true;
    setComplete();
}

// Sends no request: both flows were started by the set-up, and this only opens the time window
// that onTimeout() closes.
void Traffic::startTraffic()
{
    m_measured = false;
    Info() << "Starting " << directionText() << m_name << " traffic -- " << surveyName();
    m_durationTimer->start();
}

void Traffic::onTimeout()
{
    stopTraffic();
}

void Traffic::onAbort()
{
    // An abort takes the same way as the end of the duration, and the handlers that follow do not
    // ask which of the two began it.
    stopTraffic();
}

// The sending side stops first, so that the receiver's counts are final when read.
void Traffic::stopTraffic()
{
    // After an abort the timer may still be running and would stop the flows a second time.
    m_durationTimer->stop();
    if (m_direction == Downstream || m_direction == LoopbackDownstream)
        m_stationaryFlow->stop();
    else
        m_surveyFlow->stop();
}

// For both downstream directions this was the first stop and the survey flow follows. For Upstream
// it was the second, so settling begins.
void Traffic::onStationaryStopped()
{
    if (m_direction == Downstream || m_direction == LoopbackDownstream)
        m_surveyFlow->stop();
    else
        m_settleTimer->start();
}

// A loopback stationary flow (LoopbackUpstream) is left running.
void Traffic::onSurveyStopped()
{
    if (m_direction == Upstream)
        m_stationaryFlow->stop();
    else
        m_settleTimer->start();
}

void Traffic::onSettleTimeout()
{
    readStatistics();
}

void Traffic::readStatistics()
{
    // Matters when a subclass reads early: the timer would otherwise ask for the statistics again.
    m_settleTimer->stop();
    m_surveyFlow->readStats();
}

void Traffic::onSurveyStatsReceived()
{
    m_stationaryFlow->readStats();
}

void Traffic::onStationaryStatsReceived()
{
    // Both flows have delivered their records by now, and the values are computed before the
    // tear-down starts.
    calculateMeasurement(false);
    m_stationaryFlow->disconnect();
}

// The tear-down alternates, each step waiting for the signal of the one before: disconnect
// stationary, disconnect survey, destroy stationary, destroy survey.
void Traffic::onStationaryDisconnected()
{
    m_surveyFlow->disconnect();
}

void Traffic::onSurveyDisconnected()
{
    m_stationaryFlow->destroy();
}

void Traffic::onStationaryDestroyed()
{
    m_stationaryFlow->reset();
    m_surveyFlow->destroy();
}

void Traffic::onSurveyDestroyed()
{
    // Without this the next execution would find the flows ready and start traffic on destroyed
    // ones, instead of setting up again.
    m_measured = true;
    m_surveyFlow->reset();
    m_retryCount = 0;
    setComplete();
}

void Traffic::calculateMeasurement()
{
    calculateMeasurement(false);
}

bool Traffic::takeMeasurementTurn()
{
    // One execution can ask twice, for instance when a flow fails in the tear-down after its
    // values went out. The second call gets false.
    if (m_measurementDone)
        return false;
    m_measurementDone = true;
    return true;
}

Measurement Traffic::measurement(const QString &metric, const Quantity &quantity) const
{
    Measurement m;
    m.setCycle(index());
    m.setPrimaryClient(surveyName());
    m.setSecondaryClient(stationaryName());
    // The BSSID needs a live client and stays unset without one, while the names above fall back
    // to remembered or fixed text.
    if (Client *survey = liveClient(m_surveyClient))
        m.setUsedBssid(survey->bssid());
    m.setMetric(metric);
    m.setQuantity(quantity);
    return m;
}

void Traffic::emitMeasurement(const QString &metric, const Quantity &quantity)
{
    emit addMeasurement(measurement(metric, quantity));
}

void Traffic::onMissingMeasurement(const QString &reason)
{
    SV_TRACE_DEBUG << "Missing measurement for" << directionText() << m_name << "- survey client:" << surveyName()
                   << "stationary client:" << stationaryName() << "flow id:" << m_surveyFlow->flowNumber()
                   << "reason:" << reason;
    ::Error() << "Failed to complete " << directionText() << m_name << " traffic - " << surveyName() << ": " << reason;
}

void Traffic::stopTimers()
{
    m_durationTimer->stop();
    m_settleTimer->stop();
}

// Without the timers a failed flow is not asked again, and the failure is reported once.
void Traffic::failPass(const QString &reason, void (Traffic::*end)())
{
    stopTimers();
    onMissingMeasurement(reason);
    calculateMeasurement(true);
    (this->*end)();
}

// The agent's own words for the failure, when it gave any: "port in use", "no route".
static QString withCause(const char *error, const Flow *flow)
{
    // With the cause "port in use" the text becomes "error on Mobile Agent (port in use)"; without
    // a cause the brackets are left out.
    const QString cause = flow->failure();
    return cause.isEmpty() ? QLatin1String(error) : QStringLiteral("%1 (%2)").arg(QLatin1String(error), cause);
}

void Traffic::onSurveyError(int lastState)
{
    // Set before retry(), which returns at once when neither flag is set.
    m_surveyFailed = true;
    if (lastState == Flow::Destroyed)
        retry();
    else
        failPass(withCause(MobileAgentError, m_surveyFlow), &Traffic::setError);
}

void Traffic::onStationaryError(int lastState)
{
    m_stationaryFailed = true;
    if (lastState == Flow::Destroyed)
        retry();
    else
        failPass(withCause(StationaryServerError, m_stationaryFlow), &Traffic::setError);
}

// Socket errors are retried whatever state the flow was in, unlike onSurveyError(), which looks at
// the last state.
void Traffic::onSurveySocketError()
{
    m_surveyFailed = true;
    retry();
}

void Traffic::onStationarySocketError()
{
    m_stationaryFailed = true;
    retry();
}

// A timeout is not retried, and it ends the pass with setTimeout instead of setError. The flag
// stays set for the next onExecute().
void Traffic::onSurveyTimeout(int)
{
    m_surveyFailed = true;
    failPass(QStringLiteral("no response from Mobile Agent"), &Traffic::setTimeout);
}

void Traffic::onStationaryTimeout(int)
{
    m_stationaryFailed = true;
    failPass(QStringLiteral("no response from Stationary Server"), &Traffic::setTimeout);
}

void Traffic::retry()
{
    if (!m_surveyFailed && !m_stationaryFailed)
        return;
    // Three retries follow the first attempt: the count goes 1, 2, 3, and the next failure gives
    // up. It returns to 0 only there or after a full tear-down, so failures in the set-up and in
    // the measurement add up.
    if (m_retryCount < 3) {
        ++m_retryCount;
        SV_TRACE_DEBUG << objectName() << "set-up failed, retry" << m_retryCount;
        m_surveyFlow->reset();
        m_stationaryFlow->reset();
        // A set-up that cannot even be started ends the pass here and uses up no further retries.
        if (!setupFlows()) {
            m_surveyFailed = true;
            failPass(m_setupFailure.isEmpty() ? QLatin1String(MobileAgentError) : m_setupFailure, &Traffic::setError);
        }
        return;
    }
    m_retryCount = 0;
    ::Error() << giveUpNotice();
    // When both flows have failed, the survey side is the one reported.
    failPass(m_surveyFailed ? withCause(MobileAgentError, m_surveyFlow)
                            : withCause(StationaryServerError, m_stationaryFlow),
             &Traffic::setError);
}

// An interface object deleted under a running pass (agent lost, interface re-created)
// answers nothing more: the pass ends now with its values missing.
void Traffic::onClientLost()
{
    // Between passes a loss needs no action, since onExecute() checks both clients itself.
    if (!isActive())
        return;
    // The signal does not say whose client went, so the survey side is looked at; if its client is
    // still there, the stationary one counts as lost.
    const bool surveyLost = !liveClient(m_surveyClient);
    (surveyLost ? m_surveyFailed : m_stationaryFailed) = true;
    // The steps of failPass() are written out because this end carries a status text, which its
    // `end` method cannot take.
    stopTimers();
    onMissingMeasurement(surveyLost ? QStringLiteral("no response from Mobile Agent")
                                    : QStringLiteral("no response from Stationary Server"));
    calculateMeasurement(true);
    setStatusAndError(QStringLiteral("no client"));
}
