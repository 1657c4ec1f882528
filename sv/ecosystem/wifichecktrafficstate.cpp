/*
 * Works out how many flows can become ready, then alternates between listing the flows and
 * sleeping until that many are ready or the tries run out. m_pendingFlowNames and m_expectedCount
 * shrink together as flows report ready. The polling ends in done(), which raises WiFiTrafficReady
 * and moves on to the QoS handshake.
 */
#include "wifichecktrafficstate.h"

#include "ecopairsetup.h"
#include "ecotimings.h"
#include "wificleanupstate.h"
#include "wifiqoshandshakestate.h"

#include "base/trace.h"

#include <QVariantHash>

static int traceLevel = 1;

WiFiCheckTrafficState::WiFiCheckTrafficState(State *from) : State(QStringLiteral("WiFiCheckTrafficState"), from) {}

void WiFiCheckTrafficState::initializeParams()
{
    m_triesLeft = 15;
    m_expectedCount = 0;
    m_pendingFlowNames = value(QStringLiteral("WiFiFlowNames")).toStringList();
    const QVariantHash clients = value(QStringLiteral("HostTypeConnectedClientNameHash")).toHash();
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        int upstreamSlas = 0;
        for (const EcoTrafficSla &sla : setup().trafficSlasForHostType(it.key())) {
            if (sla.direction.contains(QLatin1String("Upstream")) && sla.takesPart())
                ++upstreamSlas;
        }
        // Only connected clients count: two upstream SLAs and three connected clients add 6,
        // however many flow names are pending.
        m_expectedCount += upstreamSlas * it.value().toStringList().size();
    }
    if (m_expectedCount != 0 && !m_pendingFlowNames.isEmpty())
        listFlows();
    else
        done();
}

void WiFiCheckTrafficState::listFlows()
{
    sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("flows")}), &WiFiCheckTrafficState::checkReady);
}

void WiFiCheckTrafficState::checkReady()
{
    if (replyOk()) {
        // The loop walks a copy because ready names are removed from the member on the way.
        const QStringList flows = m_pendingFlowNames;
        for (const QString &name : flows) {
            const QByteArray block = replyValue(name.toUtf8());
            if (block.isEmpty()) {
                SV_TRACE_WARNING << objectName() << "flow" << name << "tag not found";
            } else if (TlxResponse::tagValue(block, "flowReady") == "True") {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "is ready";
                m_pendingFlowNames.removeOne(name);
                --m_expectedCount;
            } else {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "is NOT ready";
            }
        }
    }
    // A failed reply changes neither count but still uses up a try; the fifteenth unsuccessful
    // check brings m_triesLeft to 0 and ends the polling.
    if (!m_pendingFlowNames.isEmpty() && m_expectedCount > 0 && --m_triesLeft > 0) {
        startSleep();
        return;
    }
    done();
}

void WiFiCheckTrafficState::startSleep()
{
    after(EcoTimings::current().pollPause, &WiFiCheckTrafficState::listFlows);
}

void WiFiCheckTrafficState::done()
{
    // Also set when the tries have run out, so it marks the end of the polling and not that every
    // flow is ready.
    setValue(QStringLiteral("WiFiTrafficReady"), true);
    moveTo(new WiFiQoSHandshakeState(this));
}

void WiFiCheckTrafficState::stop()
{
    moveTo(new WiFiCleanUpState(this));
}
