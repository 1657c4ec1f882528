/*
 * Waits for the WiFi side, then polls the flow list until the flows in "EthernetFlowNamesReady"
 * report ready or the polls run out. Either outcome sets "EthernetTrafficReady" and moves on to
 * starting the traffic; only stop() leads to the clean-up instead.
 */
#include "ethernetchecktrafficstate.h"

#include "ecotimings.h"
#include "ethernetcleanupstate.h"
#include "ethernetstarttrafficstate.h"

#include "base/trace.h"

static int traceLevel = 1;

EthernetCheckTrafficState::EthernetCheckTrafficState(State *from)
    : State(QStringLiteral("EthernetCheckTrafficState"), from)
{
}

void EthernetCheckTrafficState::enter()
{
    waitFor(QStringLiteral("WiFiTrafficReady"), &EthernetCheckTrafficState::initializeParams);
}

void EthernetCheckTrafficState::initializeParams()
{
    // The wait ends before polling begins, since a second call of this method would refill the
    // list and reset the poll count.
    stopWaitingFor(QStringLiteral("WiFiTrafficReady"));
    // EthernetCreateTrafficState puts only downstream and loopback flows in this list, so
    // acknowledgement flows are not waited for here.
    m_flowsToCheck = value(QStringLiteral("EthernetFlowNamesReady")).toStringList();
    m_pollsLeft = 15;
    listFlows();
}

void EthernetCheckTrafficState::listFlows()
{
    sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("flows")}), &EthernetCheckTrafficState::checkReady);
}

void EthernetCheckTrafficState::checkReady()
{
    if (replyOk()) {
        const QStringList flows = m_flowsToCheck;
        for (const QString &name : flows) {
            const QByteArray section = replyValue(name.toUtf8());
            if (section.isEmpty()) {
                SV_TRACE_WARNING << objectName() << "flow" << name << "tag not found";
            } else if (TlxResponse::tagValue(section, "flowReady") == "True") {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "is ready";
                m_flowsToCheck.removeOne(name);
            } else {
                SV_TRACE_DEBUG << objectName() << "flow" << name << "is not ready";
            }
        }
    }
    // The counter drops only while flows are outstanding; a reply that clears the list goes
    // straight to done() without another pause.
    if (!m_flowsToCheck.isEmpty() && --m_pollsLeft > 0) {
        startSleep();
        return;
    }
    done();
}

void EthernetCheckTrafficState::startSleep()
{
    after(EcoTimings::current().pollPause, &EthernetCheckTrafficState::listFlows);
}

void EthernetCheckTrafficState::done()
{
    setValue(QStringLiteral("EthernetTrafficReady"), true);
    moveTo(new EthernetStartTrafficState(this));
}

void EthernetCheckTrafficState::stop()
{
    moveTo(new EthernetCleanUpState(this));
}
