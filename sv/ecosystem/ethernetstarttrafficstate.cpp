/*
 * Waits for the variable WiFiQoSHandshakeDone, then works through the names in
 * EthernetFlowGroupNames. The reply to one startFlowGroup command triggers the next, until the
 * list is empty and EthernetStatusState takes over.
 */
#include "ethernetstarttrafficstate.h"

#include "ethernetcleanupstate.h"
#include "ethernetstatusstate.h"

EthernetStartTrafficState::EthernetStartTrafficState(State *from)
    : State(QStringLiteral("EthernetStartTrafficState"), from)
{
}

void EthernetStartTrafficState::enter()
{
    waitFor(QStringLiteral("WiFiQoSHandshakeDone"), &EthernetStartTrafficState::initializeParams);
}

void EthernetStartTrafficState::initializeParams()
{
    // Without this, a later change of the variable would refill the list and start the groups over
    // again.
    stopWaitingFor(QStringLiteral("WiFiQoSHandshakeDone"));
    notify(QStringLiteral("Ecosystem Traffic: starting downstream traffic for device ") + deviceAlias() +
           QStringLiteral("..."));
    m_groupsToStart = value(QStringLiteral("EthernetFlowGroupNames")).toStringList();
    startFlowGroup();
}

void EthernetStartTrafficState::startFlowGroup()
{
    // Ends the chain of replies; an empty or unset name list gets here at once, without a command.
    if (m_groupsToStart.isEmpty()) {
        moveTo(new EthernetStatusState(this));
        return;
    }
    m_currentGroup = m_groupsToStart.takeFirst();
    sendCommand(TlxRequest(QStringLiteral("startFlowGroup"), {m_currentGroup}),
                &EthernetStartTrafficState::checkStarted);
}

void EthernetStartTrafficState::checkStarted()
{
    // A group that fails is reported and left behind; the rest are still started.
    if (!replyOk())
        notify(QStringLiteral("Ecosystem Traffic: failed to start flow group ") + m_currentGroup);
    startFlowGroup();
}

void EthernetStartTrafficState::stop()
{
    moveTo(new EthernetCleanUpState(this));
}
