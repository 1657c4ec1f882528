#pragma once

#include "agentproto/ambstatus.h"
#include "agentproto/devicesettings.h"
#include "agentproto/devicestates.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class TlxProtocol;

// The worker thread's session with one ecosystem traffic device (a QT4807 WiFi or a
// QN4807 Ethernet box) over its text console. The box has no reservation of its
// own: once the console has logged in, the session passes through Attached and
// Reserving to Reserved in one step, and mirrors these states to its bridge as an
// agent Device does. Detaching logs the console out.
class EcoDevice : public QObject, public DeviceStates, public DeviceSettings
{
    Q_OBJECT
public:
    // The user name this session logs in with.
    static const QString UserName;
    // How long the console may take to log in, and to close after "quit".
    static constexpr int LoginTimeout = 30000;
    static constexpr int LogoutTimeout = 10000;

    explicit EcoDevice(QObject *parent = nullptr);
    ~EcoDevice() override;

    QString deviceType() const { return m_deviceType; }
    DeviceStates::Role role() const { return DeviceStates::Ecosystem; }
    QObject *bridge() const { return m_bridge; }
    QObject *associatedDevice() const { return m_associatedDevice; }
    TlxProtocol *protocol() const { return m_protocol; }
    AmbStatus *status() const { return m_status; }
    DeviceStates::State state() const { return m_state; }
    bool isPending() const { return m_pending; }
    bool isReserved() const { return m_state == DeviceStates::Reserved; }

    // Tests shorten the login and logout limits; 0 keeps the normal value.
    void setTimeouts(int loginTimeout, int logoutTimeout);

signals:
    // A WiFi box has reached Reserved.
    void deviceReady();
    void attached(QObject *device);
    // Sent before the console is logged out; the pair's machines stop on it.
    void detaching();
    void stateChanged(DeviceStates::State state, bool pending);
    // Declared for the bridge; a console has no link to report.
    void linkChanged(DeviceStates::Link link);
    void updated(const AmbStatus &status);
    void error(const QString &text);

public slots:
    // The settings, as slots for scripts.
    void setAlias(const QString &alias) { DeviceSettings::setAlias(alias); }
    void setAddress(const QString &address) { DeviceSettings::setAddress(address); }
    void setService(const QString &service) { DeviceSettings::setService(service); }
    void setProfile(const QString &profile) { DeviceSettings::setProfile(profile); }
    void setBridge(QObject *bridge);
    // A null device clears the association.
    void setAssociatedDevice(QObject *device);

    void attach();
    void detach();
    void refresh();

private slots:
    void onLookup(const QHostInfo &info);
    void onReady(const QString &deviceType);
    void onDisconnect();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onLoginTimeout();
    void onLogoutTimeout();

private:
    bool refusedWhilePending(const char *operation);
    bool isIdle() const override;
    const QObject *session() const override { return this; }
    void setState(DeviceStates::State state);
    void nextAddress();
    void login(const QHostAddress &address);
    void setDetached();

    QString m_deviceType;
    QPointer<QObject> m_bridge;
    QPointer<QObject> m_associatedDevice;
    TlxProtocol *m_protocol = nullptr;
    AmbStatus *m_status;
    DeviceStates::State m_state = DeviceStates::Detached;
    bool m_pending = false;
    QList<QHostAddress> m_addresses;
    int m_lookupId = -1;
    QTimer m_loginTimer;
    QTimer m_logoutTimer;
};

using EcoDeviceList = QList<EcoDevice *>;
Q_DECLARE_METATYPE(EcoDevice *)
