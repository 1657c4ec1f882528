/*
 * Keeps the addresses of one client interface as plain strings, stored as given without any check.
 */
#pragma once

#include <QObject>
#include <QString>

// The project's record of one client interface of a device.
class ClientBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString netmask READ netmask WRITE setNetmask)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress)

public:
    // The parent decides which device the record belongs to, since DeviceBridge::clients() finds
    // its direct children.
    explicit ClientBridge(QObject *parent = nullptr) : QObject(parent) {}

    QString address() const { return m_address; }
    QString netmask() const { return m_netmask; }
    QString macAddress() const { return m_macAddress; }

public slots:
    // The setters emit nothing, so views have to read the values again.
    void setAddress(const QString &address) { m_address = address; }
    void setNetmask(const QString &netmask) { m_netmask = netmask; }
    void setMacAddress(const QString &macAddress) { m_macAddress = macAddress; }

private:
    QString m_address;
    QString m_netmask;
    QString m_macAddress;
};
