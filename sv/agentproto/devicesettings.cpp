#include "devicesettings.h"

#include "base/trace.h"

#include <QObject>

static int traceLevel = 1;

namespace DeviceSettings {

bool accepts(const QObject *session, bool idle, const char *field, const QString &value)
{
    if (idle)
        return true;
    SV_TRACE_WARNING << session->objectName() << "not detached," << field << value << "not set.";
    return false;
}

void set(const QObject *session, bool idle, const char *field, QString *setting, const QString &value)
{
    if (!accepts(session, idle, field, value))
        return;
    SV_TRACE_DEBUG << session->objectName() << field << "=" << value;
    *setting = value;
}

bool isPort(const QString &service)
{
    bool ok = false;
    const uint port = service.toUInt(&ok, 10);
    return ok && port > 0 && port <= 65535;
}

void setService(const QObject *session, bool idle, QString *setting, const QString &service)
{
    if (!accepts(session, idle, "service", service))
        return;
    if (!isPort(service)) {
        SV_TRACE_WARNING << session->objectName() << "service" << service << "is not valid.";
        return;
    }
    set(session, true, "service", setting, service);
}

} // namespace DeviceSettings
