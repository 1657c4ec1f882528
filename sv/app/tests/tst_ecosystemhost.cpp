/*
 * Checks that one stationary device bridge can hold two sessions, one with its agent and one with
 * its ecosystem console, which are reserved together and end together. The one-time set-up starts
 * two agent processes and two console emulators, then the worker thread whose manager the bridges
 * connect to. The tests drive the bridges, wait on their states and look into the manager through
 * ManagerThread::run(). Both use the same manager, emulators and agents, so each test ends by
 * waiting until no session is left.
 */
#include "ecosystem/ecodevice.h"

#include "consoleemulator.h"
#include "devicebridge.h"
#include "engine/manager.h"

#include "managerthread.h"
#include "testsupport/agentprocess.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A stationary agent that announces the ecosystem capability, with the console of
// its ecosystem traffic device on 127.0.0.1:5000, a WiFi ecosystem box and a survey
// agent: bridges in the GUI thread, the device manager in a worker thread.
class TestEcosystemHost : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_dir has to stay declared above the agents: members are initialised in declaration order,
    // and both agents take its path.
    AgentProcess m_hostAgent{m_dir.path(), QStringLiteral("host agent")};
    AgentProcess m_surveyAgent{m_dir.path(), QStringLiteral("survey agent")};
    ConsoleEmulator m_hostConsole;
    ConsoleEmulator m_wifiConsole;
    ManagerThread *m_worker = nullptr;
    Manager *m_manager = nullptr;
    QMutex m_pairsLock;
    // Filled in the thread that emits deviceReady and read by the test, so each access takes
    // m_pairsLock.
    QStringList m_pairs;

    // Agent and ecosystem sessions alive in the worker.
    int liveSessions()
    {
        return m_worker->run([this] { return m_manager->devices().size() + m_manager->ecoDevices().size(); });
    }

    QStringList pairs()
    {
        QMutexLocker locker(&m_pairsLock);
        return m_pairs;
    }

    void hostBridge(DeviceBridge &bridge)
    {
        bridge.connectManager(m_manager);
        bridge.setAlias(QStringLiteral("host"));
        bridge.setRole(DeviceRecord::Stationary);
        bridge.setService(QString::number(m_hostAgent.port()));
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class; m_worker is then still null, which
        // the delete in cleanupTestCase() accepts.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // The port is fixed because a host bridge is given only its agent's port. The WiFi console
        // below can take whatever port listen() picks, since the test passes that on through
        // setService().
        if (!m_hostConsole.listen(5000))
            QSKIP("127.0.0.1:5000 is in use: the ecosystem console cannot be played here");
        m_hostConsole.setDeviceType(QStringLiteral("Ethernet"));
        QVERIFY(m_wifiConsole.listen());
        qputenv("SV_AGENTS", m_dir.filePath(QStringLiteral("agents.cap")).toLocal8Bit());
        m_hostAgent.setEnvironmentValue(QStringLiteral("DASKEL_ECOSYSTEM_HOST"), QStringLiteral("1"));
        QVERIFY(m_hostAgent.start(AgentProcess::unusedUdpPort()));
        QVERIFY(m_surveyAgent.start(AgentProcess::unusedUdpPort()));

        m_worker = new ManagerThread;
        m_manager = m_worker->manager();
        // The direct connection runs the lambda inside the emission, so the aliases are read
        // before the manager can go on to change or remove the devices.
        connect(m_manager->ecoManager(), &EcoManager::deviceReady, m_manager,
                [this](EcoDevice *wifi, EcoDevice *eth) {
                    QMutexLocker locker(&m_pairsLock);
                    m_pairs << wifi->alias() + QStringLiteral(" + ") + eth->alias();
                }, Qt::DirectConnection);
    }

    void cleanupTestCase()
    {
        delete m_worker;
    }

    // The agent is reserved first, then its console: reserved() waits for the
    // console, which pairs the WiFi box that named the host and hands the host's
    // agent session to the survey agent that names it.
    void hostReservesItsConsoleAndPairs()
    {
        // Declared first so that it is destroyed last: the other two bridges are given its
        // address.
        DeviceBridge host;
        hostBridge(host);
        DeviceBridge wifi;
        wifi.connectManager(m_manager);
        wifi.setAlias(QStringLiteral("wifi box"));
        wifi.setRole(DeviceRecord::Ecosystem);
        // In the ecosystem role the bridge reports 5000 before any service is set. Here that port
        // is the host's console, so the WiFi box is then pointed at its own emulator.
        QCOMPARE(wifi.service(), QStringLiteral("5000"));
        wifi.setService(QString::number(m_wifiConsole.port()));
        wifi.setAssociatedDevice(&host);
        DeviceBridge survey;
        survey.connectManager(m_manager);
        survey.setAlias(QStringLiteral("survey"));
        survey.setService(QString::number(m_surveyAgent.port()));
        survey.setAssociatedDevice(&host);

        wifi.attach();
        QTRY_COMPARE_WITH_TIMEOUT(wifi.state(), Device::Reserved, 5000);
        survey.reserve();
        QTRY_COMPARE_WITH_TIMEOUT(survey.state(), Device::Reserved, 10000);
        QVERIFY(pairs().isEmpty());

        // The logins are counted inside the signal, not after the wait, to prove the order: 1
        // means the console was logged in to before reserved() came, 0 that the signal came too
        // early, and -1 that it never reached the lambda.
        int consoleLoginsAtReserved = -1;
        connect(&host, &DeviceBridge::reserved, this,
                [&] { consoleLoginsAtReserved = m_hostConsole.userNames().size(); });
        QSignalSpy reserved(&host, &DeviceBridge::reserved);
        host.reserve();
        QTRY_COMPARE_WITH_TIMEOUT(reserved.count(), 1, 10000);
        QCOMPARE(consoleLoginsAtReserved, 1);
        QVERIFY(host.capabilities().contains(QStringLiteral("ecosystem")));
        QCOMPARE(host.state(), Device::Reserved);
        QCOMPARE(m_hostConsole.userNames(), QStringList{QStringLiteral("kestro")});

        QTRY_COMPARE_WITH_TIMEOUT(pairs(), QStringList{QStringLiteral("wifi box + host")}, 5000);
        QString surveyPartner;
        QStringList agentAliases;
        QStringList ecoAliases;
        m_worker->run([&] {
            for (Device *device : m_manager->devices()) {
                agentAliases << device->alias();
                if (device->alias() == QLatin1String("survey") && device->associatedDevice())
                    surveyPartner = device->associatedDevice()->property("alias").toString();
            }
            for (EcoDevice *device : m_manager->ecoDevices())
                ecoAliases << device->alias() + QLatin1Char(':') + device->deviceType();
        });
        QCOMPARE(surveyPartner, QStringLiteral("host"));
        // Survey comes first because it was reserved before the host. The host stands in both
        // lists, once for each of its sessions.
        QCOMPARE(agentAliases, (QStringList{QStringLiteral("survey"), QStringLiteral("host")}));
        QCOMPARE(ecoAliases, (QStringList{QStringLiteral("wifi box:WiFi"), QStringLiteral("host:Ethernet")}));
        QCOMPARE(reserved.count(), 1);

        // Detaching the host ends both of its sessions.
        host.detach();
        QTRY_COMPARE_WITH_TIMEOUT(host.state(), Device::Detached, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(host.isDetached(), 10000);
        QVERIFY(m_hostConsole.lines().contains("quit"));
        wifi.detach();
        survey.detach();
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isDetached() && survey.isDetached(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(liveSessions(), 0, 10000);
    }

    // The console closes the connection here, the bridge does not detach, and the agent session
    // has to go with it. The name is checked while reserved so that finding it empty afterwards
    // means something.
    void consoleClosingDetachesTheAgentSession()
    {
        DeviceBridge host;
        hostBridge(host);
        QSignalSpy reserved(&host, &DeviceBridge::reserved);
        host.reserve();
        QTRY_COMPARE_WITH_TIMEOUT(reserved.count(), 1, 10000);
        QCOMPARE(host.name(), QStringLiteral("host agent"));

        m_hostConsole.closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(host.isDetached(), 10000);
        QVERIFY(host.name().isEmpty());
        QVERIFY(host.capabilities().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(liveSessions(), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TestEcosystemHost)
#include "tst_ecosystemhost.moc"
