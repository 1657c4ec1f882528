/*
 * Marks its own announcement as not yet made, waits until the other flag holds a value and hands
 * both flags to announceTrafficStarted().
 */
#include "ethernetstatusstate.h"

#include "ethernetcleanupstate.h"
#include "trafficannouncement.h"

static const QString ownFlag = QStringLiteral("EthernetTrafficStartedPrinted");
static const QString otherFlag = QStringLiteral("WiFiTrafficStartedPrinted");

EthernetStatusState::EthernetStatusState(State *from) : State(QStringLiteral("EthernetStatusState"), from) {}

void EthernetStatusState::enter()
{
    // False is a valid value, so it already satisfies a waitFor() on this flag.
    setValue(ownFlag, false);
    waitFor(otherFlag, &EthernetStatusState::printTrafficStarted);
}

void EthernetStatusState::printTrafficStarted()
{
    stopWaitingFor(otherFlag);
    announceTrafficStarted(bindings(), ownFlag, otherFlag);
}

void EthernetStatusState::stop()
{
    moveTo(new EthernetCleanUpState(this));
}
