/*
 * Drives one Device until it reports Attached or Detached, then schedules its own deletion, so an
 * instance serves a single attempt. The setters and setBridge() prepare the device, attach() or
 * reserve() starts it, and stateChanged() picks the ending: bind() hands the device over through
 * attached(), giveUp() lets it die with the factory. The forwarding methods use m_device
 * unchecked, and it is null after a handover, so call them before that.
 */
#include "devicefactory.h"

#include "base/trace.h"

static int traceLevel = 1;

// The device gets the factory's parent, not the factory itself, so it can outlive the factory once
// handed over.
DeviceFactory::DeviceFactory(QObject *parent) : QObject(parent), m_device(new Device(parent))
{
    connect(m_device, &Device::stateChanged, this, &DeviceFactory::stateChanged);
}

DeviceFactory::~DeviceFactory()
{
    SV_TRACE_DEBUG << objectName() << "deleted";
    // Does nothing after a handover, because bind() has cleared the pointer by then.
    delete m_device;
}

void DeviceFactory::setPacketWriter(PacketWriter *writer)
{
    m_device->setPacketWriter(writer);
}

void DeviceFactory::setAlias(const QString &alias)
{
    m_device->setAlias(alias);
}

void DeviceFactory::setAddress(const QString &address)
{
    m_device->setAddress(address);
}

void DeviceFactory::setService(const QString &service)
{
    m_device->setService(service);
}

void DeviceFactory::setProfile(const QString &profile)
{
    m_device->setProfile(profile);
}

void DeviceFactory::setRole(Device::Role role)
{
    m_device->setRole(role);
}

void DeviceFactory::setAssociatedDevice(QObject *device)
{
    m_device->setAssociatedDevice(device);
}

// Connections to a bridge in another thread are queued, and Qt drops them when
// either side is deleted: no pointer to the bridge is ever called from here.
void DeviceFactory::setBridge(QObject *bridge)
{
    m_bridge = bridge;
    // Lets bind() tell a bridge that has since been deleted from one that was never set; without a
    // bridge the handover still goes ahead.
    m_hadBridge = bridge != nullptr;
    if (!bridge)
        return;
    connect(this, SIGNAL(attached(QObject *)), bridge, SLOT(z_attached(QObject *)));
    connect(m_device, SIGNAL(stateChanged(DeviceStates::State, bool)), bridge, SLOT(z_stateChanged(DeviceStates::State, bool)));
    connect(m_device, SIGNAL(linkChanged(DeviceStates::Link)), bridge, SLOT(z_linkChanged(DeviceStates::Link)));
    connect(m_device, SIGNAL(updated(AmbStatus)), bridge, SLOT(z_updated(AmbStatus)));
    connect(m_device, SIGNAL(error(QString)), bridge, SLOT(z_error(QString)));
}

void DeviceFactory::attach()
{
    m_device->attach();
}

void DeviceFactory::reserve()
{
    m_device->reserve();
}

void DeviceFactory::stateChanged(DeviceStates::State state, bool)
{
    // Other states, such as Reserved, leave the factory waiting.
    if (state == Device::Attached)
        bind();
    else if (state == Device::Detached)
        giveUp();
}

void DeviceFactory::bind()
{
    // A later detach belongs to the new owner and must not reach giveUp().
    QObject::disconnect(m_device, &Device::stateChanged, this, &DeviceFactory::stateChanged);
    if (m_hadBridge && !m_bridge) {
        SV_TRACE_DEBUG << "device" << m_device->objectName() << "attached, but its bridge is gone";
        // m_device stays set here, so the destructor deletes the unclaimed device.
        deleteLater();
        return;
    }
    const QString bridgeName = m_bridge ? m_bridge->objectName() : QString();
    SV_TRACE_DEBUG << "device" << m_device->objectName() << "attached to bridge" << bridgeName;
    if (m_bridge) {
        // Wired before attached() is emitted, so the bridge's requests reach the device as soon as
        // it learns of it.
        connect(m_bridge, SIGNAL(z_detach()), m_device, SLOT(detach()));
        connect(m_bridge, SIGNAL(z_reserve()), m_device, SLOT(reserve()));
        connect(m_bridge, SIGNAL(z_release()), m_device, SLOT(release()));
        connect(m_bridge, SIGNAL(z_refresh()), m_device, SLOT(refresh()));
    }
    emit attached(m_device);
    m_device = nullptr;
    deleteLater();
}

void DeviceFactory::giveUp()
{
    QObject::disconnect(m_device, &Device::stateChanged, this, &DeviceFactory::stateChanged);
    const QString bridgeName = m_bridge ? m_bridge->objectName() : QString();
    SV_TRACE_DEBUG << "device" << m_device->objectName() << "failed to attach for bridge" << bridgeName;
    // Deferred because the device may still be emitting stateChanged, and the destructor deletes
    // it.
    deleteLater();
}
