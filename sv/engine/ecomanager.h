#pragma once

#include "ecosystem/ecodevice.h"

#include <QList>
#include <QObject>

// Creates the sessions of the ecosystem traffic devices and pairs them: a WiFi box
// with the Ethernet box named as its associated device. Each complete pair is
// announced once its second device is ready, the WiFi device first.
class EcoManager : public QObject
{
    Q_OBJECT
public:
    explicit EcoManager(QObject *parent = nullptr);

    // A new session, child of this manager, for one attach request.
    EcoDevice *createDevice();
    // Every session below this manager, in creation order.
    EcoDeviceList devices() const;

signals:
    void deviceReady(EcoDevice *wifiDevice, EcoDevice *ethDevice);

public slots:
    // A WiFi box announcing itself.
    void onDeviceReady();
    // Also invoked, queued, for the Ethernet box of a reserved stationary agent host.
    void onDeviceReady(EcoDevice *device);
};
