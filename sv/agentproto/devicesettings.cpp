/*
 * Checks and stores the settings of a session. Apart from setAlias(), a setter asks
 * acceptsSetting() first and then stores through take(), so a refused value leaves the old one in
 * place. lookupFailed() judges the result of a host lookup.
 */
#include "devicesettings.h"

#include "base/trace.h"

#include <QHostInfo>
#include <QObject>

static int traceLevel = 1;

bool DeviceSettings::acceptsSetting(const char *field, const QString &value) const
{
    if (isIdle())
        return true;
    SV_TRACE_WARNING << session()->objectName() << "not detached," << field << value << "not set.";
    return false;
}

bool DeviceSettings::lookupFailed(const QHostInfo &info) const
{
    if (info.error() != QHostInfo::NoError) {
        SV_TRACE_WARNING << session()->objectName() << "host lookup for" << address() << "failed:" << info.errorString();
        return true;
    }
    // A lookup can end without an error and still give no address.
    if (info.addresses().isEmpty()) {
        SV_TRACE_WARNING << session()->objectName() << "host lookup for" << address() << "returned no addresses";
        return true;
    }
    return false;
}

void DeviceSettings::take(const char *field, QString *setting, const QString &value)
{
    SV_TRACE_DEBUG << session()->objectName() << field << "=" << value;
    *setting = value;
}

void DeviceSettings::setAlias(const QString &alias)
{
    take("alias", &m_alias, alias);
}

void DeviceSettings::setAddress(const QString &address)
{
    if (acceptsSetting("address", address))
        take("address", &m_address, address);
}

void DeviceSettings::setService(const QString &service)
{
    if (!acceptsSetting("service", service))
        return;
    bool ok = false;
    // Text that is not a number clears ok, while 0 and 65536 parse but fall outside the range; the
    // old service then stays.
    const uint port = service.toUInt(&ok, 10);
    if (!ok || port == 0 || port > 65535) {
        SV_TRACE_WARNING << session()->objectName() << "service" << service << "is not valid.";
        return;
    }
    // Stores the text as given, not the parsed number, so "0080" stays "0080".
    take("service", &m_service, service);
}

void DeviceSettings::setProfile(const QString &profile)
{
    if (acceptsSetting("profile", profile))
        take("profile", &m_profile, profile);
}
