#pragma once

#include "ecosystem/ecodevice.h"

#include <QList>
#include <QObject>

// Creates the sessions of the ecosystem traffic devices and announces each ready
// pair, the WiFi device first and the Ethernet device second.
class EcoManager : public QObject
{
    Q_OBJECT
public:
    explicit EcoManager(QObject *parent = nullptr);

    // A new session, child of this manager, for one attach request.
    EcoDevice *createDevice();
    // Every session below this manager, in creation order.
    QList<EcoDevice *> devices() const;

signals:
    void deviceReady(EcoDevice *wifiDevice, EcoDevice *ethDevice);
};
