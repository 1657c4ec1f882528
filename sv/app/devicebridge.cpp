/*
 * Mirrors a live device of the worker thread in the GUI thread. A request goes out as a queued z_
 * signal; the worker answers through z_attached, which stores the live object, and z_stateChanged,
 * which updates the mirrored state and drops the object once it is detached. A stationary host
 * with the ecosystem capability holds two live objects, the agent device first and then an
 * ecosystem device, and announces reserved() when the second is reserved. When two associated
 * bridges are both live, their live objects are linked in the worker thread.
 */
#include "devicebridge.h"

#include "base/enumkey.h"
#include "base/notice.h"
#include "base/trace.h"
#include "model.h"
#include "worker.h"

#include "ecosystem/ecodevice.h"
#include "engine/ecomanager.h"
#include "engine/manager.h"

static int traceLevel = 1;

DeviceBridge::DeviceBridge(QObject *parent) : DeviceRecord(parent)
{
    SV_TRACE_DEBUG << objectName() << "created";
    Model *model = Model::instance();
    Worker *worker = model ? model->worker() : nullptr;
    if (worker && worker->manager())
        connectManager(worker->manager());
}

DeviceBridge::~DeviceBridge()
{
    SV_TRACE_DEBUG << objectName() << "destroyed";
    // The live objects belong to the worker thread, so their deletion is posted to it; deleting
    // them here could destroy them in the middle of their own event handling.
    if (m_device)
        m_device->deleteLater();
    if (m_ecoDevice)
        m_ecoDevice->deleteLater();
}

void DeviceBridge::connectManager(QObject *manager)
{
    // The signatures are matched as text at run time, because the manager is known here only as a
    // QObject. A changed parameter list on either side still compiles, but the connection then
    // fails.
    connect(this, SIGNAL(z_attach(QString, QString, QString, QString, Device::Role, QObject *, QObject *, bool)),
            manager, SLOT(attach(QString, QString, QString, QString, Device::Role, QObject *, QObject *, bool)),
            Qt::QueuedConnection);
}

bool DeviceBridge::hasEcosystemCapability() const
{
    return m_status.capabilities().contains(QStringLiteral("ecosystem"));
}

QString DeviceBridge::stateKey() const
{
    return enumKey<Device::State>(m_state);
}

QString DeviceBridge::linkKey() const
{
    return enumKey<Device::Link>(m_link);
}

// Attached without a reservation still counts as Connecting, so Connected means reserved and
// nothing less.
QString DeviceBridge::mappedState() const
{
    switch (m_state) {
    case Device::Attaching:
    case Device::Attached:
    case Device::Reserving:
        return QStringLiteral("Connecting");
    case Device::Detaching:
    case Device::Releasing:
        return QStringLiteral("Disconnecting");
    case Device::Reserved:
        return QStringLiteral("Connected");
    default:
        return QStringLiteral("Disconnected");
    }
}

void DeviceBridge::setAssociatedDevice(DeviceRecord *device)
{
    DeviceRecord *old = associatedDevice();
    // With the same partner, or while this device is in use, the call goes to the base class alone
    // and the reserved() connections stay as they are.
    if (device == old || !isDetached()) {
        DeviceRecord::setAssociatedDevice(device);
        return;
    }
    // Without this, a former partner would go on triggering associatedDeviceReserved().
    if (old)
        disconnect(old, nullptr, this, nullptr);
    if (device)
        connect(device, SIGNAL(reserved()), this, SLOT(associatedDeviceReserved()));
    DeviceRecord::setAssociatedDevice(device);
}

QList<ClientBridge *> DeviceBridge::clients() const
{
    return findChildren<ClientBridge *>(QString(), Qt::FindDirectChildrenOnly);
}

QObject *DeviceBridge::liveObject() const
{
    return liveObjectFor(role());
}

QObject *DeviceBridge::liveObjectFor(Role role) const
{
    return role == Ecosystem ? m_ecoDevice : m_device;
}

void DeviceBridge::requestAttach(bool reserveToo)
{
    // Set before the signal goes out, because m_state stays Detached until the worker replies.
    // isDetached() turns false at once, and a second attach() in between is ignored.
    m_attachPending = true;
    auto *other = qobject_cast<DeviceBridge *>(associatedDevice());
    // The partner's object is picked by this device's role, so an ecosystem device is paired with
    // the partner's ecosystem device and not with its agent device.
    QObject *otherLive = other ? other->liveObjectFor(role()) : nullptr;
    emit z_attach(alias(), address(), service(), profile(), static_cast<Device::Role>(role()), this, otherLive,
                  reserveToo);
}

void DeviceBridge::attach()
{
    if (!isDetached()) {
        SV_TRACE_WARNING << objectName() << "is not detached, ignoring request to attach";
        return;
    }
    requestAttach(false);
}

void DeviceBridge::reserve()
{
    if (m_state == Device::Reserved) {
        SV_TRACE_WARNING << objectName() << "is already reserved";
    } else if (liveObject()) {
        // A live object can be reserved directly. With none, either an attach is still under way,
        // and the request is dropped, or the device is detached, and the attach carries the wish
        // to reserve.
        emit z_reserve();
    } else if (!isDetached()) {
        SV_TRACE_WARNING << objectName() << "attach in progress, ignoring request to reserve";
    } else {
        requestAttach(true);
    }
}

void DeviceBridge::detach()
{
    // During a pending attach there is no live object yet, so a detach request is refused then
    // too.
    if (liveObject())
        emit z_detach();
    else
        SV_TRACE_WARNING << objectName() << "is not attached, ignoring request to detach";
}

void DeviceBridge::release()
{
    if (liveObject())
        emit z_release();
    else
        SV_TRACE_WARNING << objectName() << "is not attached, ignoring request to release";
}

void DeviceBridge::refresh()
{
    if (m_state == Device::Attached || m_state == Device::Reserved)
        emit z_refresh();
    else if (isDetached())
        SV_TRACE_WARNING << objectName() << "is not attached, ignoring refresh request";
    else
        SV_TRACE_WARNING << objectName() << "is busy, ignoring refresh request";
}

void DeviceBridge::z_attached(QObject *device)
{
    SV_TRACE_DEBUG << objectName() << "device" << (device ? device->objectName() : QString()) << "attached";
    m_attachPending = false;
    // The role filters what is kept: Ecosystem takes no agent device and Survey no ecosystem
    // device, while Stationary may hold both. A null device ends the pending attach and stores
    // nothing.
    if (qobject_cast<Device *>(device) && role() != Ecosystem)
        m_device = device;
    else if (qobject_cast<EcoDevice *>(device) && role() != Survey)
        m_ecoDevice = device;
}

void DeviceBridge::z_linkChanged(DeviceStates::Link link)
{
    m_link = link;
    SV_TRACE_DEBUG << objectName() << "link changed to" << linkKey();
    emit statusChanged();
}

void DeviceBridge::z_updated(const AmbStatus &status)
{
    SV_TRACE_DEBUG << objectName() << "updated";
    m_status = status;
    emit statusChanged();
}

void DeviceBridge::z_error(const QString &errorString)
{
    Info() << alias() << ": " << errorString;
}

void DeviceBridge::z_stateChanged(DeviceStates::State state, bool pending)
{
    // sender() is valid only while the slot runs for a signal, and it is what tells a host's two
    // live objects apart.
    QObject *source = sender();
    const bool fromEcoDevice = qobject_cast<EcoDevice *>(source) != nullptr;
    bool announce = pending != m_devicePending;
    m_devicePending = pending;
    if (state == Device::Detached) {
        // This has already emitted stateChanged(), so a changed pending flag needs no second
        // signal. It also clears the status, and with it the capability, so the test below lets a
        // host's Detached through.
        forgetDetachedObject(source);
        announce = false;
    }
    // A stationary host of an ecosystem device shows that device's states once its
    // status names the capability.
    if (state != m_state && (fromEcoDevice || role() != Stationary || !hasEcosystemCapability())) {
        m_state = state;
        SV_TRACE_DEBUG << objectName() << "state changed to" << stateKey();
        announce = true;
    }
    // Also for the pending flag alone: views wait for it to clear.
    if (announce)
        emit stateChanged();
    // Tests the reported state and not m_state, because a host's own Reserved is not mirrored
    // while it has the ecosystem capability.
    if (state == Device::Reserved)
        reservedBy(source);
}

void DeviceBridge::forgetDetachedObject(QObject *source)
{
    SV_TRACE_DEBUG << objectName() << "device detached";
    m_attachPending = false;
    if (qobject_cast<EcoDevice *>(source) && m_ecoDevice) {
        m_ecoDevice->deleteLater();
        m_ecoDevice = nullptr;
        // Losing the ecosystem device ends the host's agent session as well. The pointer is
        // cleared first, so for the role Ecosystem nothing live is left and this only logs a
        // warning.
        detach();
    } else if (qobject_cast<Device *>(source) && m_device) {
        m_device->deleteLater();
        m_device = nullptr;
    }
    m_status = AmbStatus();
    emit stateChanged();
}

void DeviceBridge::reservedBy(QObject *source)
{
    const bool ecosystemHost = role() == Stationary && hasEcosystemCapability();
    if (ecosystemHost && qobject_cast<Device *>(source)) {
        // The host's console session; reserved() waits for it.
        emit z_attach(alias(), address(), QStringLiteral("5000"), profile(), Device::Ecosystem, this,
                      associatedDevice(), false);
        return;
    }
    auto *ecoDevice = qobject_cast<EcoDevice *>(source);
    if (ecosystemHost && ecoDevice) {
        SV_TRACE_DEBUG << objectName() << "state changed to" << stateKey() << "Ecosytem";
        emit reserved();
        // Runs in the ecosystem device's thread, and is dropped if the device is deleted before
        // its turn comes.
        QMetaObject::invokeMethod(
            ecoDevice,
            [ecoDevice] {
                if (auto *manager = qobject_cast<EcoManager *>(ecoDevice->parent()))
                    manager->onDeviceReady(ecoDevice);
            },
            Qt::QueuedConnection);
        return;
    }
    emit reserved();
    // A partner reserved before this device came to life told nobody: tell it now.
    if (auto *other = qobject_cast<DeviceBridge *>(associatedDevice()); other && other->isReserved())
        associatedDeviceReserved();
}

// The association is set in the worker thread, on the live object itself.
void DeviceBridge::associatedDeviceReserved()
{
    auto *other = qobject_cast<DeviceBridge *>(associatedDevice());
    // If this side is not live yet, nothing is lost: reservedBy() calls here again once it is
    // reserved.
    if (!liveObject() || !other)
        return;
    if (auto *device = qobject_cast<Device *>(m_device)) {
        // The partner may be deleted before the queued call runs; the QPointer is then null
        // instead of dangling.
        QPointer<QObject> partner = other->m_device;
        QMetaObject::invokeMethod(device, [device, partner] { device->setAssociatedDevice(partner); },
                                  Qt::QueuedConnection);
    } else if (auto *ecoDevice = qobject_cast<EcoDevice *>(m_ecoDevice)) {
        QPointer<QObject> partner = other->m_ecoDevice;
        QMetaObject::invokeMethod(ecoDevice, [ecoDevice, partner] { ecoDevice->setAssociatedDevice(partner); },
                                  Qt::QueuedConnection);
    }
}
