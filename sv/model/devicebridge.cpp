/*
 * Represents a device for the model while the live device works in the worker thread. An attach
 * request goes to the manager as z_attach, carrying this bridge; z_attached takes in the live
 * object, and z_stateChanged, z_linkChanged and z_updated copy what is reported into the members
 * that the getters read. Requests are checked against those copies, which can lag behind the
 * device because calls are queued. When the held device reports Detached, the bridge lets go of
 * it.
 */
#include "devicebridge.h"

#include "enumkey.h"
#include "model.h"
#include "notice.h"
#include "trace.h"
#include "worker.h"

#include "engine/manager.h"

static int traceLevel = 1;

DeviceBridge::DeviceBridge(QObject *parent) : DeviceRecord(parent)
{
    SV_TRACE_DEBUG << objectName() << "created";
    Model *model = Model::instance();
    Worker *worker = model ? model->worker() : nullptr;
    // Without a worker and manager the bridge is still built, but z_attach stays unconnected until
    // connectManager is called.
    if (worker && worker->manager())
        connectManager(worker->manager());
}

DeviceBridge::~DeviceBridge()
{
    SV_TRACE_DEBUG << objectName() << "destroyed";
    // deleteLater leaves the deletion to the event loop of the device's own thread; a plain delete
    // from here could hit the device in the middle of a call.
    if (m_device)
        m_device->deleteLater();
}

void DeviceBridge::connectManager(QObject *manager)
{
    // The manager is known here only as a QObject, so the signatures are matched as text at run
    // time. A change of arguments must be made in both strings, as a mismatch gives a warning and
    // no connection, not a compile error.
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

// Folds the device states into four words. Attached still counts as Connecting, because only a
// reservation makes the bridge Connected.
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
    // With the same partner, or while this bridge is not detached, the call goes straight to the
    // base class and the signal connections stay as they are.
    if (device == old || !isDetached()) {
        DeviceRecord::setAssociatedDevice(device);
        return;
    }
    // Drops every connection from the old partner to this bridge, so its later reservations no
    // longer reach associatedDeviceReserved.
    if (old)
        disconnect(old, nullptr, this, nullptr);
    if (device)
        connect(device, SIGNAL(reserved()), this, SLOT(associatedDeviceReserved()));
    DeviceRecord::setAssociatedDevice(device);
}

QObject *DeviceBridge::liveObject() const
{
    return m_device;
}

void DeviceBridge::requestAttach(bool reserveToo)
{
    // Raised before the signal goes out, since the answer comes only after the queued call has
    // run. z_attached or a Detached report lowers it.
    m_attachPending = true;
    auto *other = qobject_cast<DeviceBridge *>(associatedDevice());
    // Null when the partner has no live device yet; the link is then made later, by
    // associatedDeviceReserved.
    QObject *otherLive = other ? other->liveObject() : nullptr;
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

// The order of the tests matters: a live device is asked directly, and only a bridge without one
// goes on to the question whether an attach is under way. A detached bridge attaches and reserves
// in a single request.
void DeviceBridge::reserve()
{
    if (m_state == Device::Reserved) {
        SV_TRACE_WARNING << objectName() << "is already reserved";
    } else if (liveObject()) {
        emit z_reserve();
    } else if (!isDetached()) {
        SV_TRACE_WARNING << objectName() << "attach in progress, ignoring request to reserve";
    } else {
        requestAttach(true);
    }
}

void DeviceBridge::detach()
{
    // Tests the live object and not the state, so a device that is still busy can be told to
    // detach as soon as z_attached has delivered it.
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

// Needs a settled state, Attached or Reserved. In a passing state such as Reserving the request is
// dropped with a warning, not kept for later.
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
    // The wait ends even when the object is null or not a Device; m_device then keeps its former
    // value.
    m_attachPending = false;
    if (qobject_cast<Device *>(device))
        m_device = device;
}

void DeviceBridge::z_linkChanged(Device::Link link)
{
    m_link = link;
    SV_TRACE_DEBUG << objectName() << "link changed to" << linkKey();
    emit changed();
}

void DeviceBridge::z_updated(const AmbStatus &status)
{
    SV_TRACE_DEBUG << objectName() << "updated";
    m_status = status;
    emit changed();
}

void DeviceBridge::z_error(const QString &errorString)
{
    Info() << alias() << ": " << errorString;
}

void DeviceBridge::z_stateChanged(Device::State state, bool pending)
{
    m_devicePending = pending;
    if (state == Device::Detached) {
        SV_TRACE_DEBUG << objectName() << "device detached";
        m_attachPending = false;
        // Only a report sent by the held device itself releases it; sender() is null when the slot
        // is called directly.
        if (m_device && sender() == m_device) {
            m_device->deleteLater();
            m_device = nullptr;
        }
        m_status = AmbStatus();
        // Sent even if m_state was Detached already, as the pending mark and the status have just
        // been reset. When the state does change, listeners still read the old m_state here and
        // the new one at the emit below.
        emit stateChanged();
    }
    if (state != m_state) {
        m_state = state;
        SV_TRACE_DEBUG << objectName() << "state changed to" << stateKey();
        emit stateChanged();
    }
    // Sent for each Reserved report, also a repeated one; a partner bridge answers it in
    // associatedDeviceReserved.
    if (state == Device::Reserved)
        emit reserved();
}

// The association is set in the worker thread, on the live device itself.
void DeviceBridge::associatedDeviceReserved()
{
    auto *other = qobject_cast<DeviceBridge *>(associatedDevice());
    if (!m_device || !other)
        return;
    auto *device = qobject_cast<Device *>(m_device);
    QPointer<QObject> partner = other->liveObject();
    if (!device || !partner)
        return;
    // The call is dropped if device dies before it runs, as device is its context object. If the
    // partner dies first, the QPointer hands over null instead of a stale address.
    QMetaObject::invokeMethod(device, [device, partner] { device->setAssociatedDevice(partner); },
                              Qt::QueuedConnection);
}
