/*
 * Sends "list ports" and picks the next state from the reply. One port of type 'Ethernet' or
 * 'WLAN' leads to the matching init state; a failed reply, another port count or another type is
 * reported and goes through stop() to DestroyProtocolState.
 */
#include "identifystate.h"

#include "destroyprotocolstate.h"
#include "ethernetinitstate.h"
#include "wifiinitstate.h"

IdentifyState::IdentifyState(State *from) : State(QStringLiteral("IdentifyState"), from) {}

void IdentifyState::listPorts()
{
    sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("ports")}), &IdentifyState::identify);
}

void IdentifyState::identify()
{
    if (!response())
        return;
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: protocol failure"));
        stop();
        return;
    }
    // Compared as text, so a reply without a count is refused just like one with several ports.
    if (replyValue("portCount") != "1") {
        notify(QStringLiteral("Ecosystem Traffic: must configure system client for device ") + deviceAlias());
        stop();
        return;
    }
    const QByteArray type = replyValue("type");
    // The single quotes belong to the value as replyValue() returns it, so the literals must keep
    // them.
    if (type == "'Ethernet'") {
        notify(QStringLiteral("Ecosystem Traffic: device ") + deviceAlias() + QStringLiteral(" is Ethernet"));
        moveTo(new EthernetInitState(this));
    } else if (type == "'WLAN'") {
        notify(QStringLiteral("Ecosystem Traffic: device ") + deviceAlias() + QStringLiteral(" is WiFi"));
        moveTo(new WiFiInitState(this));
    } else {
        notify(QStringLiteral("Ecosystem Traffic: port type ") + QString::fromUtf8(type) +
               QStringLiteral(" is unknown"));
        stop();
    }
}

void IdentifyState::stop()
{
    moveTo(new DestroyProtocolState(this));
}
