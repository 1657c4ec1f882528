#include "ecodevice.h"

EcoDevice::EcoDevice(QObject *parent) : QObject(parent)
{
    static int counter = 0;
    setObjectName(QStringLiteral("eco:device%1").arg(++counter));
}
