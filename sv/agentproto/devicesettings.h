#pragma once

#include <QString>

class QHostInfo;
class QObject;

// The settings an agent session or an ecosystem device session is attached with: its
// alias, its peer's address and service (port), and the profile. Besides the alias
// they change only while the session is idle: detached, with nothing pending. What is
// refused is traced as a warning under the session's object name and dropped; what
// is taken, as debug.
class DeviceSettings
{
public:
    virtual ~DeviceSettings() = default;

    QString alias() const { return m_alias; }
    QString address() const { return m_address; }
    QString service() const { return m_service; }
    QString profile() const { return m_profile; }
    void setAlias(const QString &alias);
    void setAddress(const QString &address);
    // Only a port from 1 to 65535, in decimal, is taken.
    void setService(const QString &service);
    void setProfile(const QString &profile);

protected:
    explicit DeviceSettings(const QString &service) : m_service(service) {}

    // Whether a setting may change now; traces a refusal.
    bool acceptsSetting(const char *field, const QString &value) const;
    // Whether the lookup of the address gave no address to try; traces why.
    bool lookupFailed(const QHostInfo &info) const;

private:
    virtual bool isIdle() const = 0;
    // The session, named in the traces.
    virtual const QObject *session() const = 0;
    void take(const char *field, QString *setting, const QString &value);

    QString m_alias;
    QString m_address;
    QString m_service;
    QString m_profile;
};
