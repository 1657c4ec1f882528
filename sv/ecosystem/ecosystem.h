#pragma once

#include "ecodevice.h"

#include <QObject>

// Turns a ready pair of ecosystem devices into background load, and stops all of it
// when the application quits.
class Ecosystem : public QObject
{
    Q_OBJECT
public:
    explicit Ecosystem(QObject *parent = nullptr);

    void shutdown();

public slots:
    void onDeviceReady(EcoDevice *device, EcoDevice *assocDevice);
};
