#pragma once

#include <QString>

class QObject;

// The settings an agent session or an ecosystem device session is attached with
// (alias, address, service, profile, role). Besides the alias they change only while
// the session is idle: detached, with nothing pending. What is refused is traced as a
// warning under the session's object name and dropped; what is taken, as debug.
namespace DeviceSettings {

// Whether the session may take the setting now; traces a refusal.
bool accepts(const QObject *session, bool idle, const char *field, const QString &value);
// Sets *setting to value when the session accepts it.
void set(const QObject *session, bool idle, const char *field, QString *setting, const QString &value);
// As set, for a service: only a port from 1 to 65535, in decimal, is taken.
void setService(const QObject *session, bool idle, QString *setting, const QString &service);
bool isPort(const QString &service);

} // namespace DeviceSettings
