/*
 * Drives DeviceBridge, a device record that lives in the test's thread and mirrors a device
 * handled by a Manager in a worker thread. The agent process and the worker are started once and
 * shared by the cases that attach; the remaining cases work on unconnected bridges, feeding them
 * reports, edits or saved elements directly. Requests return at once and their results arrive
 * through the event loop, so the attaching cases wait for a state before they check values.
 * Refused requests show up as logged warnings, which a message handler collects for comparison. A
 * case that attaches and succeeds detaches again, leaving the shared agent free for the next one.
 */
#include "devicebridge.h"

#include "document/project.h"
#include "engine/manager.h"

#include "managerthread.h"
#include "testsupport/agentprocess.h"

#include <QDomDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

// Warnings come from both threads.
static QMutex warningsLock;
// Guarded by warningsLock. It grows while the handler is installed, so a case clears it before the
// requests whose warnings it looks for.
static QStringList warnings;
// Whatever handler was active before initTestCase; messages are passed on to it, so collecting
// does not swallow them.
static QtMessageHandler previousHandler = nullptr;

static void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The inner block ends the lock before the message is forwarded, so the other thread can log
    // while the previous handler is still writing.
    if (type == QtWarningMsg) {
        QMutexLocker locker(&warningsLock);
        warnings << text;
    }
    previousHandler(type, context, text);
}

static void clearWarnings()
{
    QMutexLocker locker(&warningsLock);
    warnings.clear();
}

// Trace lines quote their texts: the bridge's name, then `text`.
static bool warned(const QObject &bridge, const QString &text)
{
    // Held for the whole scan, because the worker thread may append to the list at the same
    // moment.
    QMutexLocker locker(&warningsLock);
    // For a bridge named bridge90 and the text "is already reserved" the line has to end in
    // WARNING: "bridge90" is already reserved. Whatever precedes that is ignored, and the name
    // keeps the warnings of different bridges apart.
    const QString expected = QStringLiteral("WARNING: \"%1\" %2").arg(bridge.objectName(), text);
    for (const QString &line : warnings)
        if (line.endsWith(expected))
            return true;
    return false;
}

// A bridge in the GUI thread, the device manager in a worker thread of its own, and a
// real agent on loopback.
class TestDeviceBridge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Initialised from m_dir, so it has to stay declared after it; it is also destroyed first,
    // while the directory still exists.
    AgentProcess m_agent{m_dir.path(), QStringLiteral("bridge agent")};
    // Null until initTestCase has started the agent, so after a skip the delete in cleanupTestCase
    // does nothing.
    ManagerThread *m_worker = nullptr;
    Manager *m_manager = nullptr;

    // The document is the caller's, because an element can only be created through one. The
    // element is not appended to it; the tests read its attributes or parse it directly.
    static QDomElement saved(const DeviceRecord &record, QDomDocument &document)
    {
        QDomElement element = document.createElement(QStringLiteral("device"));
        record.save(element);
        return element;
    }

private slots:
    void initTestCase()
    {
        // A skip here skips every case of the class, including those that would need no agent.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // Installed before the worker exists, so warnings from its thread are collected from its
        // first one on.
        previousHandler = qInstallMessageHandler(collectWarnings);
        qputenv("SV_AGENTS", m_dir.filePath(QStringLiteral("agents.cap")).toLocal8Bit());
        // The port is picked at run time, which is why the attaching cases hand m_agent.port() to
        // their bridges.
        QVERIFY(m_agent.start(AgentProcess::unusedUdpPort()));
        m_worker = new ManagerThread;
        m_manager = m_worker->manager();
    }

    void cleanupTestCase()
    {
        // The worker goes before the agent, so the manager is not left with an agent that has
        // ended. The handler is put back last and still collects what either logs on its way down.
        delete m_worker;
        m_agent.stop();
        qInstallMessageHandler(previousHandler);
    }

    void reserveAttachesAndMirrorsTheAgent()
    {
        DeviceBridge bridge;
        bridge.connectManager(m_manager);
        bridge.setService(QString::number(m_agent.port()));
        QSignalSpy reserved(&bridge, &DeviceBridge::reserved);

        clearWarnings();
        bridge.reserve();
        // The bridge stops being detached within the call itself, before the worker has answered.
        // That is what lets it refuse the second request.
        QVERIFY(!bridge.isDetached());
        bridge.reserve();
        QVERIFY(warned(bridge, QStringLiteral("attach in progress, ignoring request to reserve")));

        QTRY_COMPARE_WITH_TIMEOUT(bridge.state(), Device::Reserved, 10000);
        // The refused second request must not lead to a second announcement.
        QCOMPARE(reserved.count(), 1);
        // Two views of one state: the property converts to the enum's key, while mappedState()
        // gives the coarser Connected or Disconnected.
        QCOMPARE(bridge.property("state").toString(), QStringLiteral("Reserved"));
        QCOMPARE(bridge.mappedState(), QStringLiteral("Connected"));
        QCOMPARE(bridge.name(), QStringLiteral("bridge agent"));
        QVERIFY(!bridge.isDetached());

        // The record is frozen while attached; the alias is not.
        QSignalSpy changed(&bridge, &DeviceRecord::changed);
        clearWarnings();
        // Each new value differs from the present one, so a setter that let it through would show
        // in the comparisons below.
        bridge.setAddress(QStringLiteral("10.0.0.9"));
        bridge.setService(QStringLiteral("18101"));
        bridge.setProfile(QStringLiteral("Server"));
        bridge.setRole(DeviceRecord::Stationary);
        QCOMPARE(bridge.address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(bridge.service(), QString::number(m_agent.port()));
        QCOMPARE(bridge.profile(), QStringLiteral("Laptop"));
        QCOMPARE(bridge.role(), DeviceRecord::Survey);
        // The spy was created after the reservation, so it sees just the four refused setters.
        QCOMPARE(changed.count(), 0);
        QVERIFY(warned(bridge, QStringLiteral("not detached, address was not set to \"10.0.0.9\"")));
        QVERIFY(warned(bridge, QStringLiteral("not detached, service was not set to \"18101\"")));
        QVERIFY(warned(bridge, QStringLiteral("not detached, profile was not set to \"Server\"")));
        // Here the quotes enclose the whole sentence, in the three checks above just the value.
        // The match runs to the end of the line, so that difference counts.
        QVERIFY(warned(bridge, QStringLiteral("\"not detached, role was not set to Stationary\"")));
        bridge.setAlias(QStringLiteral("renamed"));
        QCOMPARE(bridge.alias(), QStringLiteral("renamed"));

        clearWarnings();
        bridge.reserve();
        QVERIFY(warned(bridge, QStringLiteral("is already reserved")));

        bridge.detach();
        QTRY_COMPARE_WITH_TIMEOUT(bridge.state(), Device::Detached, 10000);
        QVERIFY(bridge.isDetached());
        // The name came from the agent and goes with it, and from here on the record accepts edits
        // again.
        QVERIFY(bridge.name().isEmpty());
        bridge.setAddress(QStringLiteral("10.0.0.9"));
        QCOMPARE(bridge.address(), QStringLiteral("10.0.0.9"));
    }

    // Connecting an agent fills in its status and link: what the device reports, not
    // an edit of the record, so the project stays as it was saved.
    void statusAnswersLeaveTheProjectSaved()
    {
        QTemporaryDir dir;
        // The maker is a setting of the Project class, not of one project, so it affects every
        // project that creates a device while it is in place.
        Project::setDeviceMaker([this](QObject *parent) -> DeviceRecord * {
            auto *bridge = new DeviceBridge(parent);
            bridge->connectManager(m_manager);
            return bridge;
        });
        Project project;
        auto *bridge = qobject_cast<DeviceBridge *>(project.createDevice());
        // Plain records are restored before the QVERIFY below, since a failing check returns from
        // the function and would leave this case's maker behind.
        Project::setDeviceMaker([](QObject *parent) { return new DeviceRecord(parent); });
        QVERIFY(bridge);
        // This is an edit of the record, so it has to come before the save that gives the project
        // its saved state.
        bridge->setService(QString::number(m_agent.port()));
        QVERIFY(project.save(dir.filePath(QStringLiteral("agents.svProject"))));

        QSignalSpy status(bridge, &DeviceBridge::statusChanged);
        bridge->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(bridge->state(), Device::Reserved, 10000);
        // Waited for separately, because the name may arrive after the state.
        QTRY_COMPARE(bridge->name(), QStringLiteral("bridge agent"));
        // Shows that status did arrive; otherwise the project could be unchanged simply because
        // nothing happened.
        QVERIFY(status.count() >= 1);
        QVERIFY(!project.isUnsaved());

        bridge->detach();
        QTRY_COMPARE_WITH_TIMEOUT(bridge->state(), Device::Detached, 10000);
        QVERIFY(!project.isUnsaved());
        // The counter-check: an edit by the user does mark the project unsaved.
        bridge->setAlias(QStringLiteral("renamed"));
        QVERIFY(project.isUnsaved());
    }

    // The device model waits for the pending flag to clear; a change of the flag
    // alone is a state change too, a repeated report is none.
    void pendingFlagAloneIsAStateChange()
    {
        DeviceBridge bridge;
        QSignalSpy stateChanged(&bridge, &DeviceBridge::stateChanged);
        // The last number is the running total of signals, not the signals per report. Attached
        // without pending gives 1, the flag alone raises it to 2, the repeat leaves it at 2, and
        // the Reserving reports go 3, 4, 4.
        const struct {
            Device::State state;
            bool pending;
            int announced;
        } reports[] = {{Device::Attached, false, 1}, {Device::Attached, true, 2}, {Device::Attached, true, 2},
                       {Device::Reserving, true, 3}, {Device::Reserving, false, 4}, {Device::Reserving, false, 4}};
        for (const auto &report : reports) {
            // The slot is called by name, as a live device would report. The call returns false if
            // name or argument types do not match, hence the check; within one thread it runs at
            // once, so nothing is waited for.
            QVERIFY(QMetaObject::invokeMethod(&bridge, "z_stateChanged", Q_ARG(DeviceStates::State, report.state),
                                              Q_ARG(bool, report.pending)));
            QCOMPARE(bridge.isPending(), report.pending);
            QCOMPARE(stateChanged.count(), report.announced);
        }
    }

    void requestsWithoutADeviceAreRefused()
    {
        DeviceBridge bridge;
        clearWarnings();
        // Without connectManager() there is nothing to ask, so each request has to end in its own
        // warning and leave the state alone.
        bridge.detach();
        bridge.release();
        bridge.refresh();
        QVERIFY(warned(bridge, QStringLiteral("is not attached, ignoring request to detach")));
        QVERIFY(warned(bridge, QStringLiteral("is not attached, ignoring request to release")));
        QVERIFY(warned(bridge, QStringLiteral("is not attached, ignoring refresh request")));
        QCOMPARE(bridge.mappedState(), QStringLiteral("Disconnected"));
    }

    void aFailedAttachLeavesTheBridgeDetached()
    {
        // The socket stays bound but nothing reads from it, so the attach request goes unanswered.
        // Keeping it open also stops another process from taking the port and replying.
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        const quint16 silentPort = probe.localPort();
        DeviceBridge bridge;
        bridge.connectManager(m_manager);
        bridge.setService(QString::number(silentPort));
        bridge.attach();
        // An attempt under way already counts as not detached; the bridge has to fall back by
        // itself once the attempt is given up.
        QVERIFY(!bridge.isDetached());
        QTRY_VERIFY_WITH_TIMEOUT(bridge.isDetached(), 15000);
        QCOMPARE(bridge.state(), Device::Detached);
    }

    void saveAndParseRoundTrip_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("profile");
        QTest::newRow("survey") << int(DeviceRecord::Survey) << "18100" << "Laptop";
        QTest::newRow("stationary") << int(DeviceRecord::Stationary) << "18105" << "Server";
        QTest::newRow("ecosystem") << int(DeviceRecord::Ecosystem) << "5000" << "Laptop";
    }

    void saveAndParseRoundTrip()
    {
        QFETCH(int, role);
        QFETCH(QString, service);
        QFETCH(QString, profile);
        DeviceBridge original;
        original.setAlias(QStringLiteral("Lab PC"));
        original.setAddress(QStringLiteral("10.1.2.3"));
        // The role goes before the service, because a change to or from Ecosystem replaces the
        // service.
        original.setRole(static_cast<DeviceRecord::Role>(role));
        original.setService(service);
        original.setProfile(profile);
        QDomDocument document;
        const QDomElement element = saved(original, document);
        QCOMPARE(element.attribute(QStringLiteral("id")), original.objectName());

        DeviceBridge copy;
        copy.parse(element, QStringLiteral("1.0"));
        // The copy takes over the saved id as its object name, so both bridges now carry the same
        // one.
        QCOMPARE(copy.objectName(), original.objectName());
        QCOMPARE(copy.alias(), QStringLiteral("Lab PC"));
        QCOMPARE(copy.address(), QStringLiteral("10.1.2.3"));
        QCOMPARE(copy.service(), service);
        QCOMPARE(copy.profile(), profile);
        QCOMPARE(int(copy.role()), role);
    }

    void roleChangesCarryTheService_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // A change to Ecosystem sets 5000 and a change away from it sets 18100, whatever port was
        // there: 5010 becomes 18100. Between Survey and Stationary the port is kept, so 18105
        // stays 18105.
        QTest::newRow("to Ecosystem") << int(DeviceRecord::Survey) << "18100" << int(DeviceRecord::Ecosystem) << "5000";
        QTest::newRow("to Ecosystem, own port") << int(DeviceRecord::Stationary) << "18105" << int(DeviceRecord::Ecosystem) << "5000";
        QTest::newRow("back to Survey") << int(DeviceRecord::Ecosystem) << "5000" << int(DeviceRecord::Survey) << "18100";
        QTest::newRow("back, whatever port") << int(DeviceRecord::Ecosystem) << "5010" << int(DeviceRecord::Stationary) << "18100";
        QTest::newRow("Survey to Stationary") << int(DeviceRecord::Survey) << "18105" << int(DeviceRecord::Stationary) << "18105";
        QTest::newRow("Stationary to Survey") << int(DeviceRecord::Stationary) << "18106" << int(DeviceRecord::Survey) << "18106";
    }

    void roleChangesCarryTheService()
    {
        QFETCH(int, from);
        QFETCH(QString, service);
        QFETCH(int, to);
        QFETCH(QString, expected);
        DeviceBridge bridge;
        bridge.setRole(static_cast<DeviceRecord::Role>(from));
        bridge.setService(service);
        // Created after the starting role and service are set, so it counts the one role change
        // under test.
        QSignalSpy changed(&bridge, &DeviceRecord::changed);
        bridge.setRole(static_cast<DeviceRecord::Role>(to));
        QCOMPARE(bridge.service(), expected);
        QCOMPARE(int(bridge.role()), to);
        // One signal for the role and one more if the service moved with it: 18100 to 5000 gives
        // 2, an unchanged 18105 gives 1.
        QCOMPARE(changed.count(), service == expected ? 1 : 2);
    }

    void clientRecordsAreListed()
    {
        DeviceBridge bridge;
        QCOMPARE(bridge.property("clients").value<QList<ClientBridge *>>().size(), 0);
        // Being created with the bridge as parent is enough to be listed; there is no separate
        // call to add it.
        auto *client = new ClientBridge(&bridge);
        client->setAddress(QStringLiteral("10.0.0.5"));
        client->setNetmask(QStringLiteral("255.255.255.0"));
        client->setMacAddress(QStringLiteral("02:00:00:00:40:01"));
        const QList<ClientBridge *> clients = bridge.property("clients").value<QList<ClientBridge *>>();
        QCOMPARE(clients, QList<ClientBridge *>{client});
        QCOMPARE(clients.first()->property("netmask").toString(), QStringLiteral("255.255.255.0"));
    }

    void legacyRecordsRead()
    {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("device"));
        element.setAttribute(QStringLiteral("id"), QStringLiteral("bridge90"));
        element.setAttribute(QStringLiteral("profile"), QStringLiteral("PDA"));
        DeviceBridge bridge;
        // The element has no role attribute and is read as Stationary, although a new bridge
        // starts as Survey. The old profile name is translated on reading.
        bridge.parse(element, QStringLiteral("1.0"));
        QCOMPARE(bridge.profile(), QStringLiteral("Smartphone"));
        QCOMPARE(bridge.role(), DeviceRecord::Stationary);
    }
};

QTEST_GUILESS_MAIN(TestDeviceBridge)
#include "tst_devicebridge.moc"
