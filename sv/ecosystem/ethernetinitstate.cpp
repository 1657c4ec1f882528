/*
 * Sends "purge clients", lets the pause initPause pass and then moves on to EthernetClientState. A
 * stop while the state is current leads to DestroyProtocolState instead.
 */
#include "ethernetinitstate.h"

#include "destroyprotocolstate.h"
#include "ecotimings.h"
#include "ethernetclientstate.h"

EthernetInitState::EthernetInitState(State *from) : State(QStringLiteral("EthernetInitState"), from) {}

void EthernetInitState::purgeClients()
{
    sendCommand(TlxRequest(QStringLiteral("purge"), {QStringLiteral("clients")}), &EthernetInitState::startSleep);
}

void EthernetInitState::startSleep()
{
    after(EcoTimings::current().initPause, &EthernetInitState::done);
}

void EthernetInitState::done()
{
    // No command is sent during the pause, so the reply judged here is still that of the purge. A
    // failure changes only the notice.
    if (replyOk())
        notify(QStringLiteral("Ecosystem Traffic: device ") + deviceAlias() + QStringLiteral(" initialized"));
    else
        notify(QStringLiteral("Ecosystem Traffic: failed to initialize device ") + deviceAlias());
    moveTo(new EthernetClientState(this));
}

void EthernetInitState::stop()
{
    moveTo(new DestroyProtocolState(this));
}
