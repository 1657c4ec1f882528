#include "ecomanager.h"

#include "ecodevice.h"

EcoManager::EcoManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("EcoManager"));
}

EcoDevice *EcoManager::createDevice()
{
    return new EcoDevice(this);
}

QList<EcoDevice *> EcoManager::devices() const
{
    return findChildren<EcoDevice *>();
}
