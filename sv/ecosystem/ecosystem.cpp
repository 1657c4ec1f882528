#include "ecosystem.h"

#include "base/trace.h"
#include "ecodevice.h"

static int traceLevel = 1;

Ecosystem::Ecosystem(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ecosystem"));
}

// No pair runs background traffic yet, so there is nothing to stop.
void Ecosystem::shutdown()
{
    SV_TRACE_DEBUG << objectName() << "shutdown";
}

void Ecosystem::onDeviceReady(EcoDevice *device, EcoDevice *assocDevice)
{
    SV_TRACE_DEBUG << objectName() << "device pair ready:" << device << assocDevice;
}
