/*
 * Registers with Qt's meta-object system the types that signals and slots carry between threads. A
 * queued connection copies its arguments into an event and looks their types up by name, so
 * registerCrossThreadTypes has to run before the first such connection that uses them.
 */
#include "crossthreadtypes.h"

#include "notice.h"

#include "agentproto/ambclient.h"
#include "agentproto/ambclientstate.h"
#include "agentproto/ambscanresult.h"
#include "agentproto/ambstat.h"
#include "agentproto/ambstatus.h"
#include "agentproto/endptarxentry.h"
#include "ecosystem/ecodevice.h"
#include "engine/device.h"
#include "results/accesspoint.h"
#include "results/location.h"
#include "results/measurement.h"
#include "results/quantity.h"

#include <QMetaType>

// Stands at global scope because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Notice::Type)

void registerCrossThreadTypes()
{
    qRegisterMetaType<Notice::Type>("Notice::Type");
    qRegisterMetaType<Device::State>("Device::State");
    qRegisterMetaType<Device::Link>("Device::Link");
    qRegisterMetaType<Device::Role>("Device::Role");
    qRegisterMetaType<AccessPoint>("AccessPoint");
    qRegisterMetaType<Measurement>("Measurement");
    qRegisterMetaType<MeasurementValues>("MeasurementValues");
    qRegisterMetaType<Location>("Location");
    qRegisterMetaType<Quantity>("Quantity");
    qRegisterMetaType<AmbClient>("AmbClient");
    qRegisterMetaType<AmbClientState>("AmbClientState");
    qRegisterMetaType<AmbScanResult>("AmbScanResult");
    qRegisterMetaType<AmbStat>("AmbStat");
    qRegisterMetaType<AmbStatus>("AmbStatus");
    // Registered as a pointer: a queued call copies only the address, so the EcoDevice must still
    // exist when the receiver runs.
    qRegisterMetaType<EcoDevice *>("EcoDevice *");
    qRegisterMetaType<EndptArxEntry>("EndptArxEntry");
    qRegisterMetaType<EndptArxEntryHash>("EndptArxEntryHash");
}
