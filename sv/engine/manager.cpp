/*
 * Builds the parts the worker thread shares and turns each attach request into a configured
 * session. Ecosystem requests go to the EcoManager, others to a DeviceFactory that gets the shared
 * packet writer. Device and client lists are collected from the object tree on each call, so there
 * is no second list to keep in step. The refresh timer runs between assessments and only emits a
 * signal with the aliases to leave out.
 */
#include "manager.h"

#include "devicefactory.h"
#include "ecomanager.h"
#include "flowmanager.h"
#include "surveyor.h"

#include "agentproto/packetwriter.h"
#include "base/datadirs.h"
#include "base/trace.h"

static int traceLevel = 1;

Manager::Manager(QObject *parent)
    : QObject(parent),
      m_packetWriter(new PacketWriter(captureFilePath(), this)),
      m_flowManager(new FlowManager(this)),
      m_ecoManager(new EcoManager(this)),
      m_refreshTimer(this)
{
    setObjectName(QStringLiteral("manager"));
    // The timer gets its interval here but stays idle until connectSurveyor() starts it.
    m_refreshTimer.setInterval(RefreshInterval);
}

QString Manager::captureFilePath()
{
    const QString configured = qEnvironmentVariable("SV_AGENTS");
    if (!configured.isEmpty())
        return configured;
    return logsDir().filePath(QStringLiteral("sv-agents.cap"));
}

DeviceList Manager::devices() const
{
    return findChildren<Device *>();
}

EcoDeviceList Manager::ecoDevices() const
{
    return m_ecoManager->devices();
}

ClientList Manager::clients() const
{
    ClientList all;
    for (Device *device : devices()) {
        ClientList own = device->clients();
        // A stable sort keeps interfaces with equal indexes in the order the device gave them.
        std::stable_sort(own.begin(), own.end(), [](Client *a, Client *b) { return a->index() < b->index(); });
        all += own;
    }
    return all;
}

SurveyLists Manager::surveyLists() const
{
    return SurveyLists(clients());
}

// Meant for one call per surveyor: a repeated call would add the connections again, and each
// timeout would then refresh twice.
void Manager::connectSurveyor(Surveyor *surveyor)
{
    connect(&m_refreshTimer, &QTimer::timeout, this, &Manager::refresh);
    connect(surveyor, &Surveyor::started, this, &Manager::stopRefreshTimer);
    connect(surveyor, &Surveyor::finished, this, &Manager::startRefreshTimer);
    m_refreshTimer.start();
}

void Manager::attach(const QString &alias, const QString &address, const QString &service, const QString &profile,
                     Device::Role role, QObject *bridge, QObject *associatedDevice, bool reserve)
{
    // Ecosystem sessions have one way in, so `reserve` is not consulted for them.
    if (role == Device::Ecosystem) {
        EcoDevice *device = m_ecoManager->createDevice();
        device->setTimeouts(m_ecoLoginTimeout, m_ecoLogoutTimeout);
        device->setAlias(alias);
        device->setAddress(address);
        device->setService(service);
        device->setProfile(profile);
        device->setBridge(bridge);
        device->setAssociatedDevice(associatedDevice);
        device->attach();
        return;
    }
    // No pointer to the factory is kept, since it ends its own life after the first attach. All
    // settings precede the final reserve() or attach(), which starts the work; a bridge set later
    // could miss the first states.
    auto *factory = new DeviceFactory(this);
    factory->device()->setRequestTimeouts(m_statusTimeout, m_requestTimeout, m_interval);
    factory->setPacketWriter(m_packetWriter);
    factory->setAlias(alias);
    factory->setAddress(address);
    factory->setService(service);
    factory->setProfile(profile);
    factory->setRole(role);
    factory->setBridge(bridge);
    factory->setAssociatedDevice(associatedDevice);
    if (reserve)
        factory->reserve();
    else
        factory->attach();
}

void Manager::setRequestTimeouts(int statusTimeout, int requestTimeout, int interval)
{
    m_statusTimeout = statusTimeout;
    m_requestTimeout = requestTimeout;
    m_interval = interval;
}

void Manager::setConsoleTimeouts(int loginTimeout, int logoutTimeout)
{
    m_ecoLoginTimeout = loginTimeout;
    m_ecoLogoutTimeout = logoutTimeout;
}

void Manager::stopRefreshTimer(bool stop)
{
    // A refused start reports false and leaves the refresh running, so it does not depend on a
    // finished signal to resume.
    if (stop)
        m_refreshTimer.stop();
}

void Manager::startRefreshTimer()
{
    // Starting a running timer restarts it, so the next refresh comes a full interval after this
    // call.
    m_refreshTimer.start();
}

void Manager::refresh()
{
    // The source is optional; calling an empty std::function would throw, so without one nothing
    // is excluded.
    const QStringList excluded = m_runningDevices ? m_runningDevices() : QStringList();
    SV_TRACE_DEBUG << objectName() << "refresh, excluded:" << excluded.join(QLatin1Char(','));
    emit refreshRequested(excluded);
}
