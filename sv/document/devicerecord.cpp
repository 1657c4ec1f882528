/*
 * Keeps the saved settings of one device and guards their changes. Address, service and profile
 * pass through one shared helper, while role and association make the same detached check
 * themselves; the alias skips it. A change that is taken is traced, stored and then announced with
 * changed(), whereas an equal value ends silently. Reading from XML goes through these same
 * setters, so their checks and signals apply there too, and it moves the shared name counter past
 * the id it read.
 */
#include "devicerecord.h"

#include "base/enumkey.h"
#include "base/hosttypes.h"
#include "base/namecounter.h"
#include "base/trace.h"

#include <QDomElement>

static int traceLevel = 1;

// Shared by all records of the process, so that constructing and parsing draw on one sequence of
// names.
static NameCounter deviceNames(QStringLiteral("bridge"));

static const QString agentService = QStringLiteral("18100");
static const QString consoleService = QStringLiteral("5000");

DeviceRecord::DeviceRecord(QObject *parent) : QObject(parent)
{
    // The name has to be set first, since the alias starts as a copy of it.
    setObjectName(deviceNames.take());
    m_alias = objectName();
}

bool DeviceRecord::acceptsEdit(const char *field, const QString &value) const
{
    if (isDetached())
        return true;
    SV_TRACE_WARNING << objectName() << "not detached," << field << "was not set to" << value;
    return false;
}

void DeviceRecord::setAlias(const QString &alias)
{
    // The substitution comes before the comparison, so clearing an alias that already equals the
    // object name emits nothing.
    const QString text = alias.isEmpty() ? objectName() : alias;
    if (text == m_alias)
        return;
    SV_TRACE_DEBUG << objectName() << "alias =" << text;
    m_alias = text;
    emit changed();
}

void DeviceRecord::setEditableText(QString &field, const char *name, const QString &value)
{
    // Equality is tested first, so setting the current value again on an attached device logs no
    // warning.
    if (value == field || !acceptsEdit(name, value))
        return;
    SV_TRACE_DEBUG << objectName() << name << "=" << value;
    field = value;
    emit changed();
}

void DeviceRecord::setAddress(const QString &address) { setEditableText(m_address, "address", address); }
void DeviceRecord::setService(const QString &service) { setEditableText(m_service, "service", service); }
void DeviceRecord::setProfile(const QString &profile) { setEditableText(m_profile, "profile", profile); }

void DeviceRecord::setRole(Role role)
{
    if (role == m_role)
        return;
    const QString key = enumKey<Role>(role);
    if (!isDetached()) {
        SV_TRACE_WARNING << objectName() << "not detached, role was not set to " + key;
        return;
    }
    // Only entering or leaving Ecosystem touches the service; going from Survey to Stationary
    // keeps a custom one. When the service does change, setService() emits its own changed() while
    // m_role still holds the old role, and a second changed() follows below.
    if (role == Ecosystem && m_service != consoleService)
        setService(consoleService);
    else if (m_role == Ecosystem && m_service != agentService)
        setService(agentService);
    SV_TRACE_DEBUG << objectName() << "role =" << key;
    m_role = role;
    emit changed();
}

void DeviceRecord::setAssociatedDevice(DeviceRecord *device)
{
    if (device == m_associatedDevice)
        return;
    if (!isDetached()) {
        if (device) {
            SV_TRACE_WARNING << objectName() << "not detached, associated device was not set to"
                             << device->alias();
        }
        return;
    }
    // Null is a valid argument that clears the association; only the trace needs a device to name.
    if (device) {
        SV_TRACE_DEBUG << objectName() << "associated device =" << device->alias();
    }
    m_associatedDevice = device;
    emit changed();
}

void DeviceRecord::save(QDomElement &element) const
{
    element.setAttribute(QStringLiteral("id"), objectName());
    element.setAttribute(QStringLiteral("name"), m_alias);
    element.setAttribute(QStringLiteral("address"), m_address);
    element.setAttribute(QStringLiteral("service"), m_service);
    element.setAttribute(QStringLiteral("profile"), m_profile);
    element.setAttribute(QStringLiteral("role"), enumKey<Role>(m_role));
}

void DeviceRecord::parse(const QDomElement &element, const QString &)
{
    // The id comes first because setAlias() falls back to the object name when the stored name is
    // empty.
    setObjectName(element.attribute(QStringLiteral("id"), objectName()));
    deviceNames.skipPast(objectName());
    setAlias(element.attribute(QStringLiteral("name"), m_alias));
    setAddress(element.attribute(QStringLiteral("address"), m_address));
    setService(element.attribute(QStringLiteral("service"), m_service));
    setProfile(currentHostTypeName(element.attribute(QStringLiteral("profile"), m_profile)));
    const QString roleKey = element.attribute(QStringLiteral("role"), QStringLiteral("Stationary"));
    const int role = enumValue<Role>(roleKey);
    if (role < 0) {
        SV_TRACE_WARNING << objectName() << "unknown role" << roleKey << "read as Stationary";
    }
    // Runs after the service was read, so entering Ecosystem replaces a stored "6000" with "5000".
    setRole(role < 0 ? Stationary : static_cast<Role>(role));
}
