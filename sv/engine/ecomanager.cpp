/*
 * Creates the ecosystem sessions and announces a WiFi and Ethernet pair when the later of the two
 * becomes ready. A session's deviceReady signal enters the slot without arguments, which finds the
 * session through sender() and passes it to the other overload. No pairing state is stored; each
 * call judges the sessions as they stand at that moment.
 */
#include "ecomanager.h"

#include "base/notice.h"
#include "base/trace.h"

static int traceLevel = 1;

EcoManager::EcoManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("EcoManager"));
}

EcoDevice *EcoManager::createDevice()
{
    auto *device = new EcoDevice(this);
    connect(device, &EcoDevice::deviceReady, this, qOverload<>(&EcoManager::onDeviceReady));
    return device;
}

EcoDeviceList EcoManager::devices() const
{
    return findChildren<EcoDevice *>();
}

void EcoManager::onDeviceReady()
{
    // Called directly instead of by a signal, sender() is null and nothing happens.
    if (auto *device = qobject_cast<EcoDevice *>(sender()))
        onDeviceReady(device);
}

void EcoManager::onDeviceReady(EcoDevice *device)
{
    if (!device)
        return;
    const QString type = device->deviceType();
    SV_TRACE_DEBUG << objectName() << "device ready:" << device->objectName() << type;
    if (type == QLatin1String("Ethernet")) {
        if (!device->isReserved())
            return;
        // The match is by alias, not by pointer, and the pair carries the Ethernet session that
        // has just reported.
        for (EcoDevice *wifi : devices()) {
            auto *partner = qobject_cast<EcoDevice *>(wifi->associatedDevice());
            // A WiFi session that is not reserved yet announces the pair itself
            // once it is; pairing it now would start machines on a console
            // that is not logged in.
            if (wifi->deviceType() == QLatin1String("WiFi") && partner && partner->alias() == device->alias()
                && wifi->isReserved())
                emit deviceReady(wifi, device);
        }
    } else if (type == QLatin1String("WiFi")) {
        // With no partner, or one not yet reserved, nothing is emitted; the Ethernet branch
        // announces the pair later.
        auto *partner = qobject_cast<EcoDevice *>(device->associatedDevice());
        if (partner && partner->isReserved())
            emit deviceReady(device, partner);
    } else {
        Warning() << "Device " << device->alias() << " has not been configured to run Ecosystem traffic.";
    }
}
