/*
 * Answers two queries about the running load and announces that traffic has started. handleQuery()
 * notes the serial of a query, starts its timer and sends the device command; the reply slot then
 * stores the serial and a result hash as values and emits a done signal, which the constructor has
 * tied to the state machine. Client counts and traffic load have a timer and a serial each. An
 * empty hash stands for a query without a usable answer.
 */
#include "wifistatusstate.h"

#include "econames.h"
#include "ecostatemachine.h"
#include "ecotimings.h"
#include "trafficannouncement.h"
#include "wificleanupstate.h"

#include "base/trace.h"

#include <QVariantHash>

static int traceLevel = 1;

static const QString ownFlag = QStringLiteral("WiFiTrafficStartedPrinted");
static const QString otherFlag = QStringLiteral("EthernetTrafficStartedPrinted");

WiFiStatusState::WiFiStatusState(State *from) : State(QStringLiteral("WiFiStatusState"), from)
{
    m_clientTimer.setSingleShot(true);
    m_trafficTimer.setSingleShot(true);
    connect(&m_clientTimer, &QTimer::timeout, this, &WiFiStatusState::onTimeout);
    connect(&m_trafficTimer, &QTimer::timeout, this, &WiFiStatusState::onTrafficTimeout);
    connect(this, &State::connectedClientCountQueryDone, machine(),
            &EcosystemStateMachine::connectedClientCountQueryDone);
    connect(this, &State::trafficLoadQueryDone, machine(), &EcosystemStateMachine::trafficLoadQueryDone);
}

void WiFiStatusState::enter()
{
    setValue(ownFlag, false);
    waitFor(otherFlag, &WiFiStatusState::printTrafficStarted);
}

void WiFiStatusState::printTrafficStarted()
{
    stopWaitingFor(otherFlag);
    announceTrafficStarted(bindings(), ownFlag, otherFlag);
}

bool WiFiStatusState::handleQuery(const QString &query)
{
    if (query == QLatin1String("get ConnectedClientCount")) {
        SV_TRACE_DEBUG << objectName() << "Beginning ecosystem client query";
        // Taken when the query begins, so that the result is stored with the serial it belongs to
        // even if ConnectedClientCountQuery has changed by the time the reply comes.
        m_clientSerial = value(QStringLiteral("ConnectedClientCountQuery"));
        m_clientTimer.start(EcoTimings::current().statusQueryTimeout);
        sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("clients")}),
                    &WiFiStatusState::extractConnectedClientCountFromResponse);
        return true;
    }
    if (query == QLatin1String("get TrafficLoad")) {
        m_trafficSerial = value(QStringLiteral("WiFiTrafficLoadQuery"));
        m_trafficTimer.start(EcoTimings::current().statusQueryTimeout);
        sendCommand(TlxRequest(QStringLiteral("getPortInfo"), {QStringLiteral("p1")}),
                    &WiFiStatusState::endTrafficQuery);
        return true;
    }
    // False tells the caller that the query was not taken here.
    return false;
}

// A failed reply is no answer: the counts are left empty rather than all 0.
void WiFiStatusState::extractConnectedClientCountFromResponse()
{
    QVariantHash counts;
    if (replyOk()) {
        const QVariantHash groups = value(QStringLiteral("WiFiClientGroupNameHostTypeHash")).toHash();
        const QVariantHash targets = value(QStringLiteral("HostTypeClientCountHash")).toHash();
        counts.insert(QStringLiteral("device"), deviceAlias());
        // One count per client group: the clients are looked up by the names ecoClientName()
        // builds from the group and the numbers 0 to target - 1. With a target of 3 and connected
        // values of true, true and false the count is 2; a host type without a target gives 0.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const QString hostType = it.value().toString();
            const int target = targets.value(hostType).toInt();
            int connected = 0;
            for (int i = 0; i < target; ++i) {
                const QByteArray client = replyValue(ecoClientName(it.key(), i).toUtf8());
                if (TlxResponse::tagValue(client, "connected").contains("true"))
                    ++connected;
            }
            counts.insert(hostType, connected);
        }
    } else {
        SV_TRACE_WARNING << objectName() << "client list failed:" << (response() ? response()->status() : QByteArray());
    }
    setValue(QStringLiteral("ConnectedClientCountSerial"), m_clientSerial);
    setValue(QStringLiteral("ConnectedClientCount"), counts);
    emit connectedClientCountQueryDone();
    m_clientTimer.stop();
}

void WiFiStatusState::onTimeout()
{
    SV_TRACE_DEBUG << objectName() << "Ecosystem client query timed out";
    notify(QStringLiteral("Ecosystem Status: failed to check all clients"));
    endClientQuery();
}

void WiFiStatusState::endClientQuery()
{
    SV_TRACE_DEBUG << objectName() << "Ending ecosystem client query";
    m_clientTimer.stop();
    setValue(QStringLiteral("ConnectedClientCount"), QVariantHash());
}

void WiFiStatusState::onTrafficTimeout()
{
    notify(QStringLiteral("Ecosystem Status: failed to gather Ecosystem stats for device ") + deviceAlias());
    endTrafficQuery();
}

// Text that is not a whole unsigned number, empty text included, counts as 0; surrounding blanks
// are dropped, so " 1200 " gives 1200.
static quint64 rateValue(const QByteArray &text)
{
    bool ok = false;
    const quint64 rate = text.trimmed().toULongLong(&ok);
    return ok ? rate : 0;
}

// Serves the reply, the timeout and stop() alike, so the serial is stored and the done signal goes
// out on each of these paths. The load stays empty unless the reply is good and has port
// statistics.
void WiFiStatusState::endTrafficQuery()
{
    m_trafficTimer.stop();
    QVariantHash load;
    const QByteArray stats = replyValue("portStats");
    if (replyOk() && !stats.isEmpty()) {
        load.insert(QStringLiteral("device"), deviceAlias());
        load.insert(QStringLiteral("portType"), QStringLiteral("WiFi"));
        load.insert(QStringLiteral("TXIPOctetsOKRate"), rateValue(TlxResponse::tagValue(stats, "TXIPOctetsOKRate")));
        load.insert(QStringLiteral("RXIPOctetsOKRate"), rateValue(TlxResponse::tagValue(stats, "RXIPOctetsOKRate")));
    }
    setValue(QStringLiteral("WiFiTrafficLoadSerial"), m_trafficSerial);
    setValue(QStringLiteral("WiFiTrafficLoad"), load);
    emit trafficLoadQueryDone();
}

void WiFiStatusState::stop()
{
    endClientQuery();
    // An active timer means that a traffic query is still unanswered; ending it here gives its
    // asker the signal before the state is left.
    if (m_trafficTimer.isActive())
        endTrafficQuery();
    moveTo(new WiFiCleanUpState(this));
}
