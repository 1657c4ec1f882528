/*
 * Goes through the client groups one at a time: doQoSHandshake() takes a name off the pending list
 * and sends the command, and checkQoSHandshake() looks at the reply and starts the next until the
 * list is empty. The groups are the keys of WiFiClientGroupNameHostTypeHash, read once
 * EthernetTrafficReady has come. finish() then sets WiFiQoSHandshakeDone and moves on to starting
 * traffic.
 */
#include "wifiqoshandshakestate.h"

#include "wificleanupstate.h"
#include "wifistarttrafficstate.h"

#include <QVariantHash>
#include <algorithm>

WiFiQoSHandshakeState::WiFiQoSHandshakeState(State *from) : State(QStringLiteral("WiFiQoSHandshakeState"), from) {}

void WiFiQoSHandshakeState::enter()
{
    waitFor(QStringLiteral("EthernetTrafficReady"), &WiFiQoSHandshakeState::initializeParams);
}

void WiFiQoSHandshakeState::initializeParams()
{
    stopWaitingFor(QStringLiteral("EthernetTrafficReady"));
    notify(QStringLiteral("Ecosystem Traffic: starting QoS handshake for device ") + deviceAlias() +
           QStringLiteral("..."));
    m_pendingGroups = value(QStringLiteral("WiFiClientGroupNameHostTypeHash")).toHash().keys();
    // A QVariantHash yields its keys in no set order; sorting makes the order of the handshakes
    // repeatable.
    std::sort(m_pendingGroups.begin(), m_pendingGroups.end());
    doQoSHandshake();
}

void WiFiQoSHandshakeState::doQoSHandshake()
{
    if (m_pendingGroups.isEmpty()) {
        finish(QStringLiteral("Ecosystem Traffic: ") + deviceAlias() + QStringLiteral(" QoS handshake done"));
        return;
    }
    m_currentGroup = m_pendingGroups.takeFirst();
    sendCommand(TlxRequest(QStringLiteral("doQoSHandshakeGroup"), {m_currentGroup}),
                &WiFiQoSHandshakeState::checkQoSHandshake);
}

void WiFiQoSHandshakeState::checkQoSHandshake()
{
    if (!replyOk())
        notify(QStringLiteral("Ecosystem Traffic: failed to do QoS handshake for client group ") + m_currentGroup);
    if (m_pendingGroups.isEmpty())
        finish(QStringLiteral("Ecosystem Traffic: QoS handshake done for device ") + deviceAlias());
    else
        doQoSHandshake();
}

void WiFiQoSHandshakeState::finish(const QString &notice)
{
    notify(notice);
    // Also set when there was no group or a handshake failed, since failures are only reported.
    setValue(QStringLiteral("WiFiQoSHandshakeDone"), true);
    moveTo(new WiFiStartTrafficState(this));
}

void WiFiQoSHandshakeState::stop()
{
    moveTo(new WiFiCleanUpState(this));
}
