#pragma once

#include "client.h"
#include "ecomanager.h"
#include "device.h"
#include "surveylists.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class FlowManager;
class PacketWriter;
class Surveyor;

// The worker thread's owner of everything that talks to agents and test devices:
// the packet capture, the flow-number allocator, the ecosystem device manager and
// every live agent Device. Reserved agents are refreshed every 15 s while no
// assessment runs.
class Manager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Device *> devices READ devices)
    Q_PROPERTY(QList<EcoDevice *> ecoDevices READ ecoDevices)
    Q_PROPERTY(QList<Client *> clients READ clients)

public:
    static constexpr int RefreshInterval = 15000;

    explicit Manager(QObject *parent = nullptr);

    // SV_AGENTS when set and not empty, else "sv-agents.cap" in this run's log folder.
    static QString captureFilePath();

    EcoManager *ecoManager() const { return m_ecoManager; }
    FlowManager *flowManager() const { return m_flowManager; }
    PacketWriter *packetWriter() const { return m_packetWriter; }
    QTimer *refreshTimer() { return &m_refreshTimer; }

    DeviceList devices() const;
    EcoDeviceList ecoDevices() const;
    // In device creation order, within a device in interface order.
    ClientList clients() const;
    SurveyLists surveyLists() const;

    // Pauses the refresh while an assessment runs, and starts it.
    void connectSurveyor(Surveyor *surveyor);
    // The aliases of the ecosystem devices whose background traffic runs; they are
    // never refreshed.
    void setRunningDevicesSource(std::function<QStringList()> source) { m_runningDevices = std::move(source); }
    // Tests shorten the request waits of the devices created from now on.
    void setRequestTimeouts(int statusTimeout, int requestTimeout, int interval);
    // Likewise the console login and logout limits of the ecosystem sessions.
    void setConsoleTimeouts(int loginTimeout, int logoutTimeout);

signals:
    // Hands the refresh over to the GUI thread, where the project's bridges are
    // walked; `excluded` holds the aliases that must not be refreshed.
    void refreshRequested(const QStringList &excluded);

public slots:
    void attach(const QString &alias, const QString &address, const QString &service, const QString &profile,
                Device::Role role, QObject *bridge, QObject *associatedDevice, bool reserve);
    // Stops the refresh when `stop` is true (an assessment has started).
    void stopRefreshTimer(bool stop);
    void startRefreshTimer();
    void refresh();

private:
    PacketWriter *m_packetWriter;
    FlowManager *m_flowManager;
    EcoManager *m_ecoManager;
    QTimer m_refreshTimer;
    std::function<QStringList()> m_runningDevices;
    int m_statusTimeout = 0;
    int m_requestTimeout = 0;
    int m_interval = 0;
    int m_ecoLoginTimeout = 0;
    int m_ecoLogoutTimeout = 0;
};
