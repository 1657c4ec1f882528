/*
 * Drives a Manager on its worker thread against two real agent processes, from attaching through
 * to release. The test thread queues requests with requestAttach() and follows progress through
 * the states a RecordingBridge collects, while the manager's own lists are read through
 * m_worker->run(). The agents and the worker are shared by all tests, so each test that attaches
 * devices must leave none behind for the next. The capture path, the survey lists and the refresh
 * timer are checked on the same manager.
 */
#include "client.h"
#include "device.h"
#include "manager.h"
#include "surveyor.h"

#include "base/datadirs.h"
#include "recordingbridge.h"
#include "support/managerthread.h"
#include "testsupport/agentprocess.h"

#include "agentproto/ambprotocol.h"
#include "agentproto/ambstatusrequest.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AgentProcess *m_survey = nullptr;
    AgentProcess *m_stationary = nullptr;
    ManagerThread *m_worker = nullptr;
    Manager *m_manager = nullptr;

    // Returns before the attach has run; callers wait on the bridge's states. The method is looked
    // up by name at run time, so a change to attach()'s parameter types must be repeated in these
    // Q_ARGs, as the compiler will not notice a mismatch.
    void requestAttach(const QString &alias, quint16 port, Device::Role role, QObject *bridge, bool reserve)
    {
        QMetaObject::invokeMethod(m_manager, "attach", Qt::QueuedConnection, Q_ARG(QString, alias),
                                  Q_ARG(QString, QStringLiteral("127.0.0.1")), Q_ARG(QString, QString::number(port)),
                                  Q_ARG(QString, QStringLiteral("Laptop")), Q_ARG(Device::Role, role),
                                  Q_ARG(QObject *, bridge), Q_ARG(QObject *, nullptr), Q_ARG(bool, reserve));
    }

    // Meant for polling: true once there are exactly this many devices, each has a status and as
    // many clients as that status lists, and no client's type is still unknown.
    bool clientsKnown(int devices)
    {
        return m_worker->run([this, devices] {
            if (m_manager->devices().size() != devices)
                return false;
            for (Device *device : m_manager->devices()) {
                if (!device->status() || device->clients().size() != device->status()->clientIndexList().size())
                    return false;
            }
            for (Client *client : m_manager->clients()) {
                if (client->type() == AmbClient::Unknown)
                    return false;
            }
            // Without this, devices whose statuses list no clients would pass both loops
            // unchecked.
            return !m_manager->clients().isEmpty();
        });
    }

private slots:
    void initTestCase()
    {
        // A skip here leaves the pointers null, and cleanupTestCase() can still delete them.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // Must come before the ManagerThread is made, because a Manager creates its capture file
        // when it is constructed.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
        m_survey = new AgentProcess(m_dir.path(), QStringLiteral("survey agent"));
        QVERIFY(m_survey->start(AgentProcess::unusedUdpPort()));
        m_stationary = new AgentProcess(m_dir.path(), QStringLiteral("stationary agent"));
        QVERIFY(m_stationary->start(AgentProcess::unusedUdpPort()));
        m_worker = new ManagerThread;
        m_manager = m_worker->manager();
    }

    void cleanupTestCase()
    {
        // The worker goes first, while the agents its manager talks to are still running. The
        // manager was only borrowed from the worker, so it is not deleted here.
        delete m_worker;
        delete m_survey;
        delete m_stationary;
    }

    // The capture exists from the start; SV_AGENTS names it, else the log folder.
    void captureFile()
    {
        QVERIFY(QFileInfo::exists(m_dir.filePath("agents.cap")));
        initDataDirs(QStringLiteral("Sitrova"), QStringLiteral("Sitrova"));
        const QString inLogFolder = logsDir().filePath(QStringLiteral("sv-agents.cap"));
        QVERIFY(inLogFolder.contains(QLatin1String("/Logs/")));
        qunsetenv("SV_AGENTS");
        QCOMPARE(Manager::captureFilePath(), inLogFolder);
        qputenv("SV_AGENTS", "");
        QCOMPARE(Manager::captureFilePath(), inLogFolder);
        {
            // A second manager, made while the variable is out of the way, has to create the file
            // in the log folder.
            Manager manager;
            QVERIFY(QFileInfo::exists(inLogFolder));
        }
        // Puts back the path set in initTestCase() for the tests that follow.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
    }

    // Two reserved agents, one of each role, attached through the worker thread;
    // the bridges see every state and take the bound devices.
    void reserveAndSplitInterfaces()
    {
        RecordingBridge survey;
        RecordingBridge stationary;
        survey.setObjectName(QStringLiteral("survey bridge"));
        requestAttach(QStringLiteral("walker"), m_survey->port(), Device::Survey, &survey, true);
        requestAttach(QStringLiteral("server"), m_stationary->port(), Device::Stationary, &stationary, true);
        // value() gives a default state for index -1, so polling before the first state has
        // arrived does not fail the way last() on an empty list would.
        QTRY_COMPARE_WITH_TIMEOUT(survey.states.value(survey.states.size() - 1), Device::Reserved, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stationary.states.value(stationary.states.size() - 1), Device::Reserved, 10000);
        QVERIFY(!survey.device.isNull());
        QVERIFY(!survey.wrongThread);
        QCOMPARE(survey.states.first(), Device::Attaching);
        QCOMPARE(survey.status.name(), QStringLiteral("survey agent"));
        QTRY_VERIFY_WITH_TIMEOUT(clientsKnown(2), 8000);

        const bool split = m_worker->run([this] {
            const SurveyLists lists = m_manager->surveyLists();
            // The wireless clients must form the head of the survey list, in the same order.
            bool ok = !lists.surveyWireless.isEmpty() && lists.survey.mid(0, lists.surveyWireless.size()) == lists.surveyWireless;
            for (Client *client : lists.survey)
                ok = ok && client->device()->alias() == QLatin1String("walker");
            for (Client *client : lists.stationary)
                ok = ok && client->device()->alias() == QLatin1String("server");
            // Ethernet first on the stationary side.
            bool wirelessSeen = false;
            for (Client *client : lists.stationary) {
                // Once a wireless client has been seen, a later Ethernet one fails: Ethernet,
                // Wireless passes and Wireless, Ethernet does not.
                wirelessSeen = wirelessSeen || client->type() == AmbClient::Wireless;
                ok = ok && !(wirelessSeen && client->type() == AmbClient::Ethernet);
            }
            // Only "walker" has the survey role, so the list with one client per device has a
            // single entry.
            ok = ok && lists.surveyPerDevice().size() == 1 && lists.surveyPerDevice().first() == lists.firstSurvey();
            // The short circuit on ok keeps first() from being reached when the wireless list was
            // found empty above.
            ok = ok && lists.surveyWirelessPerDevice().first()->type() == AmbClient::Wireless;
            // Not an equality, since a client may be in neither list.
            return ok && lists.survey.size() + lists.stationary.size() <= m_manager->clients().size();
        });
        QVERIFY(split);

        // The bridge's requests reach its device; the detached devices go.
        emit survey.z_detach();
        emit stationary.z_detach();
        QTRY_COMPARE_WITH_TIMEOUT(survey.states.last(), Device::Detached, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(stationary.states.last(), Device::Detached, 8000);
        // The devices belong to the worker thread and are deleted there. The call blocks so that
        // they are gone before the bridges on this stack are destroyed and before the next test
        // expects an empty list.
        QMetaObject::invokeMethod(m_manager, [this] { qDeleteAll(m_manager->devices()); }, Qt::BlockingQueuedConnection);
    }

    // Nothing answers: the bridge hears the error and Detached; no device is left.
    void failedAttachLeavesNoDevice()
    {
        RecordingBridge bridge;
        requestAttach(QStringLiteral("ghost"), AgentProcess::unusedUdpPort(), Device::Survey, &bridge, false);
        QTRY_COMPARE_WITH_TIMEOUT(bridge.errors, QStringList{QStringLiteral("No reply from host")}, 8000);
        QTRY_COMPARE(bridge.states.last(), Device::Detached);
        // Polled separately, because the device may leave the list a little after the bridge hears
        // Detached.
        QTRY_VERIFY(m_worker->run([this] { return m_manager->devices().isEmpty(); }));
        QVERIFY(bridge.device.isNull());
    }

    // The bridge goes while its device is reserved: the device's signals are
    // dropped, nothing calls into the deleted bridge, and deleting the device
    // releases the agent.
    void deletedBridgeAndDevice()
    {
        auto *bridge = new RecordingBridge;
        requestAttach(QStringLiteral("walker"), m_survey->port(), Device::Survey, bridge, true);
        QTRY_COMPARE_WITH_TIMEOUT(bridge->states.value(bridge->states.size() - 1), Device::Reserved, 10000);
        delete bridge;
        QMetaObject::invokeMethod(m_manager, [this] {
            for (Device *device : m_manager->devices()) {
                // Gives the device something to do after its bridge has gone, before it is deleted
                // in turn.
                device->refresh();
                delete device;
            }
        }, Qt::BlockingQueuedConnection);

        // Asks the agent itself, over a separate connection, whether it is still reserved.
        AmbProtocol protocol;
        protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), m_survey->port());
        // The lambda is called on each poll, so every attempt sends a new status request. The
        // token starts at 1, which makes an attempt without a decoded reply count as still
        // reserved; only a reported token of 0 passes.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            AmbStatusRequest request;
            quint32 token = 1;
            connect(request.concreteFuture(), &AmbStatusFuture::decoded, [&](const AmbStatus &s) { token = s.reserveToken(); });
            protocol.sendRequest(&request, 2000, 300);
            if (!QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }, 3000))
                return false;
            return token == 0;
        }(), 8000);
    }

    // Refreshes follow the interval and pause while an assessment runs.
    void refreshTimer()
    {
        Surveyor *surveyor = m_worker->run([this] {
            // Created inside run() because a QObject must live in the same thread as its parent;
            // the manager then owns it.
            auto *s = new Surveyor(m_manager);
            m_manager->setRunningDevicesSource([] { return QStringList{QStringLiteral("eco wifi")}; });
            // Shortened so the test need not wait for the normal interval, which is checked on its
            // own below.
            m_manager->refreshTimer()->setInterval(100);
            m_manager->connectSurveyor(s);
            return s;
        });
        QCOMPARE(m_worker->run([] { return Manager::RefreshInterval; }), 15000);
        QSignalSpy refreshes(m_manager, &Manager::refreshRequested);
        QTRY_VERIFY(refreshes.count() >= 2);
        QCOMPARE(refreshes.first().first().toStringList(), QStringList{QStringLiteral("eco wifi")});
        // started(false) must leave the refreshes running; started(true) further down is the one
        // that pauses them.
        QMetaObject::invokeMethod(surveyor, "started", Qt::BlockingQueuedConnection, Q_ARG(bool, false));
        QTRY_VERIFY(refreshes.count() >= 3);
        QMetaObject::invokeMethod(surveyor, "started", Qt::BlockingQueuedConnection, Q_ARG(bool, true));
        // Cleared only after the blocking call has returned, so refreshes from before the pause
        // are not counted. The 400 ms wait then covers four intervals of 100 ms.
        refreshes.clear();
        QTest::qWait(400);
        QCOMPARE(refreshes.count(), 0);
        QMetaObject::invokeMethod(surveyor, "finished", Qt::BlockingQueuedConnection);
        QTRY_VERIFY(refreshes.count() >= 1);
    }
};

QTEST_GUILESS_MAIN(TestManager)
#include "tst_manager.moc"
