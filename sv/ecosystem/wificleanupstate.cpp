/*
 * Gives the shared clean-up in CleanUpState its WiFi notices and the name of its sink flow
 * variable, then hands over to DestroyProtocolState.
 */
#include "wificleanupstate.h"

#include "destroyprotocolstate.h"

WiFiCleanUpState::WiFiCleanUpState(State *from)
    : CleanUpState(QStringLiteral("WiFiCleanUpState"), QStringLiteral("WiFiSinkFlowNumberHash"), from)
{
}

void WiFiCleanUpState::announceStopping()
{
    notify(QStringLiteral("Ecosystem Traffic: stopping background traffic and disconnecting all clients for device ") +
           deviceAlias() + QStringLiteral("..."));
}

void WiFiCleanUpState::finished()
{
    if (allOk())
        notify(QStringLiteral("Ecosystem Traffic: background traffic is stopped and all clients are down for device ") +
               deviceAlias());
    else
        notify(QStringLiteral("Ecosystem Traffic: failed to stop traffic and bring down clients for device ") +
               deviceAlias());
    // Taken after success and failure alike, so a failed clean-up is reported but does not hold up
    // the chain.
    moveTo(new DestroyProtocolState(this));
}
