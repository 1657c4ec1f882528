/*
 * Makes the session types known to Qt's meta-type system, which copies signal arguments into
 * events when a connection crosses threads.
 */
#include "sessiontypes.h"

#include "device.h"

#include "agentproto/ambclient.h"
#include "agentproto/ambclientstate.h"
#include "agentproto/ambscanresult.h"
#include "agentproto/ambstat.h"
#include "agentproto/ambstatus.h"
#include "agentproto/endptarxentry.h"
#include "ecosystem/ecodevice.h"

#include <QMetaType>

void registerSessionTypes()
{
    // An argument type that Qt cannot identify at run time keeps a queued call from being
    // delivered. Registering the same type twice is harmless.
    qRegisterMetaType<DeviceStates::State>("DeviceStates::State");
    qRegisterMetaType<DeviceStates::Link>("DeviceStates::Link");
    qRegisterMetaType<Device::Role>("Device::Role");
    qRegisterMetaType<AmbClient>("AmbClient");
    qRegisterMetaType<AmbClientState>("AmbClientState");
    qRegisterMetaType<AmbScanResult>("AmbScanResult");
    qRegisterMetaType<AmbStat>("AmbStat");
    qRegisterMetaType<AmbStatus>("AmbStatus");
    qRegisterMetaType<EcoDevice *>("EcoDevice *");
    qRegisterMetaType<EndptArxEntry>("EndptArxEntry");
    qRegisterMetaType<EndptArxEntryHash>("EndptArxEntryHash");
}
