#pragma once

#include <QObject>

// The worker thread's session with one ecosystem traffic device (a QT4807 WiFi or a
// QN4807 Ethernet box) over its text console.
class EcoDevice : public QObject
{
    Q_OBJECT
public:
    explicit EcoDevice(QObject *parent = nullptr);
};
