#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QDomElement;

// What the project file holds about one agent or ecosystem traffic device: alias,
// address, service, profile, role and the device it is associated with. The live
// proxy of the device builds on this record and takes edits only while detached;
// the record alone always is.
class DeviceRecord : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString alias READ alias WRITE setAlias)
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString service READ service WRITE setService)
    Q_PROPERTY(QString profile READ profile WRITE setProfile)
    Q_PROPERTY(Role role READ role WRITE setRole)
    Q_PROPERTY(DeviceRecord *associatedDevice READ associatedDevice WRITE setAssociatedDevice)

public:
    enum Role { Survey = 0, Stationary = 1, Ecosystem = 2 };
    Q_ENUM(Role)

    // Named "bridge%1" from a counter of the process.
    explicit DeviceRecord(QObject *parent = nullptr);

    QString alias() const { return m_alias; }
    QString address() const { return m_address; }
    QString service() const { return m_service; }
    QString profile() const { return m_profile; }
    Role role() const { return m_role; }
    DeviceRecord *associatedDevice() const { return m_associatedDevice; }

    // An empty alias becomes the object name. The alias may change at any time.
    void setAlias(const QString &alias);
    void setAddress(const QString &address);
    void setService(const QString &service);
    void setProfile(const QString &profile);
    // The console port "5000" comes with the role Ecosystem, "18100" leaves with it.
    void setRole(Role role);
    virtual void setAssociatedDevice(DeviceRecord *device);

    // Edits other than the alias are taken only while this holds.
    virtual bool isDetached() const { return true; }

    // The `device` element; the association is the project's to write and resolve.
    void save(QDomElement &element) const;
    void parse(const QDomElement &element, const QString &version);

signals:
    void changed();

private:
    bool acceptsEdit(const char *field, const QString &value) const;
    // Stores a text other than the alias when it differs and edits are taken.
    void setEditableText(QString &field, const char *name, const QString &value);

    QString m_alias;
    QString m_address = QStringLiteral("127.0.0.1");
    QString m_service = QStringLiteral("18100");
    QString m_profile = QStringLiteral("Laptop");
    Role m_role = Survey;
    QPointer<DeviceRecord> m_associatedDevice;
};

using DeviceRecordList = QList<DeviceRecord *>;
