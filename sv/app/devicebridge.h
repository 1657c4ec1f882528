#pragma once

#include "clientbridge.h"
#include "document/devicerecord.h"

#include "agentproto/ambstatus.h"
#include "engine/device.h"

#include <QPointer>
#include <QStringList>

// The project's record of one agent and, while it is in use, the GUI thread's
// proxy of its live Device in the worker thread. Requests reach the worker's
// Manager and the live device through queued z_ connections only; the device's
// state, link and status come back the same way.
class DeviceBridge : public DeviceRecord
{
    Q_OBJECT
    Q_PROPERTY(QString state READ stateKey)
    Q_PROPERTY(QString link READ linkKey)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString owner READ owner)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QStringList capabilities READ capabilities)
    Q_PROPERTY(QString mappedState READ mappedState)
    Q_PROPERTY(QList<ClientBridge *> clients READ clients)
    // The live device in the worker thread (the ecosystem device for the role
    // Ecosystem), or none while detached; scripts reach it through a thread proxy.
    Q_PROPERTY(QObject *liveDevice READ liveObject)

public:
    // Connects z_attach to the model's worker Manager when there is one.
    explicit DeviceBridge(QObject *parent = nullptr);
    ~DeviceBridge() override;

    // Attach requests go to this worker-thread manager, queued.
    void connectManager(QObject *manager);

    bool isDetached() const override { return m_state == Device::Detached && !m_attachPending; }
    bool isReserved() const { return m_state == Device::Reserved; }
    bool isPending() const { return m_devicePending; }
    bool hasEcosystemCapability() const;

    Device::State state() const { return m_state; }
    Device::Link link() const { return m_link; }
    QString stateKey() const;
    QString linkKey() const;
    QString mappedState() const;
    QString name() const { return m_status.name(); }
    QString owner() const { return m_status.owner(); }
    QString version() const { return m_status.buildVersion(); }
    QStringList capabilities() const { return m_status.capabilities(); }
    const AmbStatus &status() const { return m_status; }
    // The client interface records below this bridge.
    QList<ClientBridge *> clients() const;

    void setAssociatedDevice(DeviceRecord *device) override;

signals:
    // The mirrored state or the device's pending flag changed.
    void stateChanged();
    // A status answer or a link change of the live device: what it reports, not the
    // record, so the project stays as saved.
    void statusChanged();
    void reserved();
    void z_attach(const QString &alias, const QString &address, const QString &service, const QString &profile,
                  Device::Role role, QObject *bridge, QObject *associatedDevice, bool reserve);
    void z_detach();
    void z_reserve();
    void z_release();
    void z_refresh();

public slots:
    void attach();
    void detach();
    void reserve();
    void release();
    void refresh();

private slots:
    void z_attached(QObject *device);
    void z_stateChanged(DeviceStates::State state, bool pending);
    void z_linkChanged(DeviceStates::Link link);
    void z_updated(const AmbStatus &status);
    void z_error(const QString &errorString);
    void associatedDeviceReserved();

private:
    // The ecosystem device for the role Ecosystem, else the agent device.
    QObject *liveObject() const;
    QObject *liveObjectFor(Role role) const;
    void requestAttach(bool reserve);
    void forgetDetachedObject(QObject *sender);
    void reservedBy(QObject *sender);

    AmbStatus m_status;
    Device::State m_state = Device::Detached;
    Device::Link m_link = Device::Ready;
    bool m_devicePending = false;
    bool m_attachPending = false;
    QPointer<QObject> m_device;
    QPointer<QObject> m_ecoDevice;
};

using DeviceBridgeList = QList<DeviceBridge *>;
