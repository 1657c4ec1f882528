#pragma once

#include "device.h"

#include <QObject>
#include <QPointer>

class PacketWriter;

// Creates one Device, drives its first attach or reservation and hands it to its
// bridge. Lives until the device's first Attached or Detached state; a device that
// never attached, or whose bridge was deleted meanwhile, goes with it.
class DeviceFactory : public QObject
{
    Q_OBJECT
public:
    // The device becomes a child of `parent` (the manager), not of the factory.
    explicit DeviceFactory(QObject *parent);
    ~DeviceFactory() override;

    Device *device() const { return m_device; }
    QObject *bridge() const { return m_bridge; }

signals:
    void attached(QObject *device);

public slots:
    void setPacketWriter(PacketWriter *writer);
    void setAlias(const QString &alias);
    void setAddress(const QString &address);
    void setService(const QString &service);
    void setProfile(const QString &profile);
    void setRole(Device::Role role);
    void setAssociatedDevice(QObject *device);
    // The bridge sees every state of the first attach, a failure included.
    void setBridge(QObject *bridge);
    void attach();
    void reserve();

private slots:
    void stateChanged(DeviceStates::State state, bool pending);

private:
    void bind();
    void giveUp();

    QPointer<Device> m_device;
    QPointer<QObject> m_bridge;
    bool m_hadBridge = false;
};
