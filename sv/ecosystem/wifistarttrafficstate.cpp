/*
 * Starts the groups named in WiFiFlowGroupNames in list order, one command at a time:
 * startFlowGroup() sends, checkStarted() takes the reply and calls it again, and an empty list
 * leads on to WiFiStatusState.
 */
#include "wifistarttrafficstate.h"

#include "wificleanupstate.h"
#include "wifistatusstate.h"

WiFiStartTrafficState::WiFiStartTrafficState(State *from) : State(QStringLiteral("WiFiStartTrafficState"), from) {}

void WiFiStartTrafficState::enter()
{
    initializeParams();
}

void WiFiStartTrafficState::initializeParams()
{
    notify(QStringLiteral("Ecosystem Traffic: starting upstream traffic for device ") + deviceAlias() +
           QStringLiteral("..."));
    m_groupsToStart = value(QStringLiteral("WiFiFlowGroupNames")).toStringList();
    startFlowGroup();
}

void WiFiStartTrafficState::startFlowGroup()
{
    if (m_groupsToStart.isEmpty()) {
        moveTo(new WiFiStatusState(this));
        return;
    }
    m_currentGroup = m_groupsToStart.takeFirst();
    sendCommand(TlxRequest(QStringLiteral("startFlowGroup"), {m_currentGroup}), &WiFiStartTrafficState::checkStarted);
}

void WiFiStartTrafficState::checkStarted()
{
    // A group that fails to start is reported and passed over, so the groups after it still get
    // their command.
    if (!replyOk())
        notify(QStringLiteral("Ecosystem Traffic: failed to start flow group ") + m_currentGroup);
    startFlowGroup();
}

void WiFiStartTrafficState::stop()
{
    moveTo(new WiFiCleanUpState(this));
}
