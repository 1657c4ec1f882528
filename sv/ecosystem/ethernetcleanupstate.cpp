/*
 * Supplies the Ethernet machine's messages and progress variables to the clean-up in CleanUpState,
 * then hands over to DestroyProtocolState.
 */
#include "ethernetcleanupstate.h"

#include "destroyprotocolstate.h"

EthernetCleanUpState::EthernetCleanUpState(State *from)
    : CleanUpState(QStringLiteral("EthernetCleanUpState"), QStringLiteral("EthSinkFlowNumberHash"), from)
{
}

void EthernetCleanUpState::announceStopping()
{
    // The flag is kept in a variable, not in this object, so a second clean-up state does not
    // repeat the message.
    if (value(QStringLiteral("EthernetCleanUpStarted")).toBool())
        return;
    notify(QStringLiteral("Ecosystem Traffic: stopping background traffic and disconnecting all clients for device ") +
           deviceAlias() + QStringLiteral("..."));
    setValue(QStringLiteral("EthernetCleanUpStarted"), true);
}

void EthernetCleanUpState::finished()
{
    if (allOk()) {
        if (!value(QStringLiteral("EthernetCleanUpDone")).toBool())
            notify(QStringLiteral(
                       "Ecosystem Traffic: background traffic is stopped and all clients are down for device ") +
                   deviceAlias());
    } else {
        notify(QStringLiteral("Ecosystem Traffic: failed to stop traffic and bring down clients for device ") +
               deviceAlias());
    }
    // Set after a failed clean-up too, because the WiFi machine's clean-up waits for it.
    setValue(QStringLiteral("EthernetCleanUpDone"), true);
    moveTo(new DestroyProtocolState(this));
}
