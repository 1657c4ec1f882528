/*
 * Asks the device for its flow list again and again, striking off each flow whose server listens.
 * The cycle runs through callbacks: listFlows() sends, checkServerState() reads the reply, and
 * startSleep() schedules the next round. done() follows when the list is empty or the polls are
 * used up, so a flow that does not come to listen delays the pair but does not block it.
 */
#include "ethernetcheckserverstate.h"

#include "ecotimings.h"
#include "ethernetchecktrafficstate.h"
#include "ethernetcleanupstate.h"

#include "base/trace.h"

#include <QVariantHash>

static int traceLevel = 1;

EthernetCheckServerState::EthernetCheckServerState(State *from)
    : State(QStringLiteral("EthernetCheckServerState"), from)
{
}

void EthernetCheckServerState::initializeParams()
{
    m_flowsToCheck = value(QStringLiteral("EthernetFlowNames")).toStringList();
    m_pollsLeft = 15;
    listFlows();
}

void EthernetCheckServerState::listFlows()
{
    sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("flows")}),
                &EthernetCheckServerState::checkServerState);
}

void EthernetCheckServerState::checkServerState()
{
    if (replyOk()) {
        // Each flow's kind was recorded when it was made; only the stream kinds
        // have a server side to wait for.
        const QVariantHash kinds = value(QStringLiteral("EthernetFlowKinds")).toHash();
        // The loop walks a copy, because it removes names from m_flowsToCheck on the way.
        const QStringList flows = m_flowsToCheck;
        for (const QString &name : flows) {
            if (kinds.value(name).toString() == QLatin1String("UDP")) {
                m_flowsToCheck.removeAll(name);
                continue;
            }
            const QByteArray section = replyValue(name.toUtf8());
            if (section.isEmpty()) {
                SV_TRACE_WARNING << objectName() << "flow" << name << "tag not found";
            } else if (TlxResponse::tagValue(section, "serverState") == "'LISTEN'") {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "in LISTEN state";
                m_flowsToCheck.removeOne(name);
            } else {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "not in LISTEN state";
            }
        }
    }
    // A failed reply costs a poll like an unfinished one. Starting from 15, the fifteenth check
    // brings the counter to 0 and goes on to done(), so there are at most 14 pauses, or 28 seconds
    // at the default 2000 ms.
    if (!m_flowsToCheck.isEmpty() && --m_pollsLeft > 0) {
        startSleep();
        return;
    }
    done();
}

void EthernetCheckServerState::startSleep()
{
    after(EcoTimings::current().pollPause, &EthernetCheckServerState::listFlows);
}

void EthernetCheckServerState::done()
{
    setValue(QStringLiteral("EthernetServerListen"), true);
    moveTo(new EthernetCheckTrafficState(this));
}

void EthernetCheckServerState::stop()
{
    moveTo(new EthernetCleanUpState(this));
}
