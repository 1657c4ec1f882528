/*
 * Sends one purge command for the clients, waits out a pause and moves on to WiFiClientState;
 * stop() leads to DestroyProtocolState instead.
 */
#include "wifiinitstate.h"

#include "destroyprotocolstate.h"
#include "ecotimings.h"
#include "wificlientstate.h"

WiFiInitState::WiFiInitState(State *from) : State(QStringLiteral("WiFiInitState"), from) {}

void WiFiInitState::purgeClients()
{
    sendCommand(TlxRequest(QStringLiteral("purge"), {QStringLiteral("clients")}), &WiFiInitState::startSleep);
}

void WiFiInitState::startSleep()
{
    after(EcoTimings::current().initPause, &WiFiInitState::done);
}

void WiFiInitState::done()
{
    if (replyOk())
        notify(QStringLiteral("Ecosystem Traffic: device ") + deviceAlias() + QStringLiteral(" initialized"));
    else
        notify(QStringLiteral("Ecosystem Traffic: failed to initialize device ") + deviceAlias());
    // A failed purge is only reported: the run goes on to the client state either way.
    moveTo(new WiFiClientState(this));
}

void WiFiInitState::stop()
{
    moveTo(new DestroyProtocolState(this));
}
