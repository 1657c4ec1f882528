// The rows of the Agents & Devices page against real agents on loopback: ticking
// connects and locks a row, the state follows the device, failures show red and
// detach, "Connect All" reserves servers before their clients, and rows rebuilt
// while a device is connected keep it.
#include "pages/devices/devicemodel.h"
#include "testcontroller.h"

#include "app/devicebridge.h"
#include "app/model.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "engine/manager.h"
#include "testsupport/agentprocess.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

// Two agent processes and one SvModel serve all tests, while init() gives each test a new project
// and each test builds its own DeviceModel. Changes of state arrive asynchronously, so tests wait
// with a timeout for an outcome and check directly only what a click must do at once. A test that
// connects a device disconnects it before it ends.
class TestDeviceModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both agents take the path of m_dir, which therefore has to be declared, and so constructed,
    // before them.
    AgentProcess m_serverAgent{m_dir.path(), QStringLiteral("lab server")};
    AgentProcess m_mobileAgent{m_dir.path(), QStringLiteral("lab mobile")};
    SvModel *m_model = nullptr;
    QStringList m_notices;

    // Looks a device up by its exact alias, letter case included, and gives null when there is
    // none. Fetch it anew after newProject(), which installs other records.
    DeviceBridge *record(const QString &alias) const
    {
        for (DeviceRecord *device : m_model->project()->devices()) {
            if (device->alias() == alias)
                return qobject_cast<DeviceBridge *>(device);
        }
        return nullptr;
    }

    // A new project whose "Server" and "Mobile Agent" reach the two agents.
    void newProject(quint16 serverPort = 0)
    {
        // Port 0 stands for the running server agent; another value points the "Server" record
        // elsewhere, such as at a port where no one answers.
        m_model->createProject();
        DeviceBridge *server = record("Server");
        server->setAddress("127.0.0.1");
        server->setService(QString::number(serverPort ? serverPort : m_serverAgent.port()));
        record("Mobile Agent")->setService(QString::number(m_mobileAgent.port()));
    }

    // Device rows are children of a group item, not top-level rows, so the cell is reached through
    // the name item's parent.
    static QStandardItem *cell(DeviceModel &model, DeviceBridge *bridge, int column)
    {
        QStandardItem *name = model.nameItemOf(bridge);
        return name->parent()->child(name->row(), column);
    }

    // Goes through setData() with the check state role, the same way in which a view reports a
    // ticked box.
    static void click(DeviceModel &model, DeviceBridge *bridge, Qt::CheckState state)
    {
        model.setData(cell(model, bridge, DeviceModel::StateColumn)->index(), state, Qt::CheckStateRole);
    }

    // True only while a request is running. A connected row also refuses edits, but its state box
    // is enabled again so that it can be disconnected.
    static bool isLocked(DeviceModel &model, DeviceBridge *bridge)
    {
        return !cell(model, bridge, DeviceModel::NicknameColumn)->isEditable()
               && !cell(model, bridge, DeviceModel::AddressColumn)->isEditable()
               && !cell(model, bridge, DeviceModel::StateColumn)->isEnabled();
    }

    // The text alone is not enough: the wait also requires that no request is pending, so that the
    // row has settled before the test goes on.
    static bool waitForState(DeviceModel &model, DeviceBridge *bridge, const QString &text, int timeout = 15000)
    {
        return QTest::qWaitFor(
            [&] { return !bridge->isPending() && cell(model, bridge, DeviceModel::StateColumn)->text() == text; },
            timeout);
    }

    // QIcon has no comparison operator; copies of one icon share their cache key, so equal keys
    // mean the same icon.
    static qint64 iconOf(DeviceModel &model, DeviceBridge *bridge)
    {
        return cell(model, bridge, DeviceModel::StateColumn)->icon().cacheKey();
    }

    // Waits for the records to be detached, not just for the boxes to be cleared, so that the next
    // project does not replace devices still in use.
    void disconnectAll(DeviceModel &model)
    {
        model.uncheckAll();
        QVERIFY(QTest::qWaitFor([this] {
            for (DeviceRecord *device : m_model->project()->devices())
                if (!device->isDetached())
                    return false;
            return true;
        }, 15000));
    }

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // Set before the agents are started, since a process takes over the environment as it is
        // at its start.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
        QVERIFY(m_serverAgent.start(AgentProcess::unusedUdpPort()));
        QVERIFY(m_mobileAgent.start(AgentProcess::unusedUdpPort()));
        m_model = new SvModel;
        Manager *manager = m_model->worker()->manager();
        // The call is run in the manager's own thread, and the blocking connection holds the test
        // until the timeouts are in force.
        QMetaObject::invokeMethod(manager, [manager] { manager->setRequestTimeouts(1500, 1500, 200); },
                                  Qt::BlockingQueuedConnection);
        connect(m_model->notifications(), &Notifications::notify, this,
                [this](const Notice &notice) {
                    // The devices' own reports are Info notices; the page's are not.
                    if (!notice.types().testFlag(Notice::Info))
                        m_notices << notice.message();
                });
    }

    void cleanupTestCase()
    {
        // The model goes first, while both agents are still running. After a skipped
        // initTestCase() it is null, and deleting null does nothing.
        delete m_model;
        m_mobileAgent.stop();
        m_serverAgent.stop();
    }

    void init()
    {
        // Cleared before the project is made, so a warning raised while making it would count
        // against the test.
        m_notices.clear();
        newProject();
    }

    void rowsSitUnderTheirGroups()
    {
        Project *project = m_model->project();
        // This record lacks address, service and server, so its row has to supply defaults. The
        // next one has a service and a server and has to be shown as it is.
        auto *test = qobject_cast<DeviceBridge *>(project->createDevice());
        test->setRole(DeviceRecord::Ecosystem);
        test->setAlias("Console");
        test->setAddress(QString());
        test->setService(QString());
        auto *moved = qobject_cast<DeviceBridge *>(project->createDevice());
        moved->setRole(DeviceRecord::Ecosystem);
        moved->setAlias("Moved Console");
        moved->setService("18100");
        moved->setAssociatedDevice(record("Server"));
        // Not one of the configuration's host types, so the row has to fall back to "Laptop".
        record("Mobile Agent")->setProfile("Toaster");

        DeviceModel model;
        // Checks the model's indexes, parents and signals while the test works on it, and fails
        // the test when they disagree.
        QAbstractItemModelTester tester(&model);
        QStringList headers;
        for (int column = 0; column < DeviceModel::ColumnCount; ++column)
            headers << model.headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"State", "Agent/Device\nType", "Nickname", "Address", "Host Type",
                                       "Stationary Server", "Description"}));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.item(0)->text(), QStringLiteral("Stationary"));
        QCOMPARE(model.item(1)->text(), QStringLiteral("Mobile"));
        QCOMPARE(model.stationaryServerGroup()->text(), QStringLiteral("Server"));
        QCOMPARE(model.stationaryClientGroup()->text(), QStringLiteral("Client"));
        QCOMPARE(model.mobileClientGroup()->text(), QStringLiteral("Client"));
        // Group rows stand for no device, so the lookup gives null for them.
        QCOMPARE(model.bridgeOf(model.item(0)), nullptr);
        QVERIFY(!model.item(0, DeviceModel::DescriptionColumn)->isEnabled());

        // State, type, nickname, address, host type, server, description.
        const QList<QPair<DeviceBridge *, QStringList>> rows{
            {record("Server"), {"Disconnected", "", "Server", "127.0.0.1:" + QString::number(m_serverAgent.port()),
                                "N/A", "N/A", ""}},
            {test, {"Disconnected", "", "Console", "127.0.0.1", "Generic", "<Choose...>", ""}},
            {moved, {"Disconnected", "", "Moved Console", "127.0.0.1:18100", "Generic", "Server", ""}},
            {record("Mobile Agent"), {"Disconnected", "", "Mobile Agent",
                                      "127.0.0.1:" + QString::number(m_mobileAgent.port()), "Laptop",
                                      "<WiFi scan only>", ""}},
        };
        // The cells are found through the record, so the order of this list does not matter.
        for (const auto &row : rows) {
            QStringList texts;
            for (int column = 0; column < DeviceModel::ColumnCount; ++column)
                texts << cell(model, row.first, column)->text();
            QCOMPARE(texts, row.second);
            // The lookup must work from any cell of a row; the last column is the one farthest
            // from the name.
            QCOMPARE(model.bridgeOf(cell(model, row.first, DeviceModel::DescriptionColumn)), row.first);
            QCOMPARE(iconOf(model, row.first), DeviceModel::idleIcon().cacheKey());
            QCOMPARE(cell(model, row.first, 0)->checkState(), Qt::Unchecked);
            // No requested state is stored until someone ticks or unticks the box.
            QVERIFY(cell(model, row.first, 0)->data(DeviceModel::RequestedStateRole).isNull());
        }
        // Defaults written back to the records whose rows needed them.
        QCOMPARE(test->address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(test->service(), QStringLiteral("5000"));
        QCOMPARE(record("Mobile Agent")->profile(), QStringLiteral("Laptop"));
        QVERIFY(!cell(model, record("Server"), DeviceModel::HostTypeColumn)->isEditable());
        QVERIFY(cell(model, test, DeviceModel::HostTypeColumn)->isEditable());
        // The devices are expected in the order in which they were created.
        QCOMPARE(model.devicesByRole(DeviceRecord::Ecosystem), (QList<DeviceBridge *>{test, moved}));

        // Only the model is told here. It must rename the server in the rows of its clients and
        // leave the "N/A" in the server's own row.
        model.fixedAgentNameChanged("Server", "Main Server");
        QCOMPARE(cell(model, moved, DeviceModel::ServerColumn)->text(), QStringLiteral("Main Server"));
        QCOMPARE(cell(model, record("Server"), DeviceModel::ServerColumn)->text(), QStringLiteral("N/A"));
    }

    void aProjectWithoutConfigurationStillHasRows()
    {
        m_model->setProject(new Project);
        DeviceModel empty;
        QAbstractItemModelTester tester(&empty);
        QCOMPARE(empty.rowCount(), 2);
        // Host types come from the configuration, so without one there are none for any row to
        // offer.
        QCOMPARE(empty.hostTypesForRole(DeviceRecord::Survey), QStringList());
        auto *agent = qobject_cast<DeviceBridge *>(m_model->project()->createDevice());
        agent->setProfile("Scanner");
        empty.addDevice(agent);
        QCOMPARE(cell(empty, agent, DeviceModel::HostTypeColumn)->text(), QString());
        // With no list to compare against, an unknown profile is kept, unlike "Toaster" above,
        // which was replaced in the record.
        QCOMPARE(agent->profile(), QStringLiteral("Scanner"));
    }

    void tickingConnectsTheRowsOwnDevice()
    {
        DeviceModel model;
        QAbstractItemModelTester tester(&model);
        DeviceBridge *mobile = record("Mobile Agent");
        DeviceBridge *server = record("Server");
        // Both rows are row 0 of their group: the box must find its own.
        QCOMPARE(model.nameItemOf(mobile)->row(), model.nameItemOf(server)->row());

        // Collects the cell's text at each change of state, because "Connecting" may pass too
        // quickly for a later look to find it.
        QStringList seen;
        connect(mobile, &DeviceBridge::stateChanged, this,
                [&] { seen << cell(model, mobile, DeviceModel::StateColumn)->text(); });
        click(model, mobile, Qt::Checked);
        // These checks follow the click without waiting: the request, the tool tip and the lock
        // must be in place before the agent has answered.
        QVERIFY(!mobile->isDetached());
        QVERIFY(server->isDetached());
        QCOMPARE(cell(model, mobile, 0)->data(DeviceModel::RequestedStateRole).toString(), QStringLiteral("Connected"));
        QCOMPARE(cell(model, mobile, 0)->toolTip(), QStringLiteral("Disconnect Agent"));
        QVERIFY(isLocked(model, mobile));

        QVERIFY(waitForState(model, mobile, "Connected"));
        QVERIFY(seen.contains("Connecting"));
        QCOMPARE(seen.last(), QStringLiteral("Connected"));
        QCOMPARE(iconOf(model, mobile), DeviceModel::connectedIcon().cacheKey());
        QCOMPARE(cell(model, mobile, DeviceModel::TypeColumn)->text(), QStringLiteral("Agent"));
        QCOMPARE(cell(model, mobile, DeviceModel::DescriptionColumn)->text(), QStringLiteral("lab mobile"));
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Checked);
        // Once connected, the box is free again for disconnecting, while the nickname stays
        // locked.
        QVERIFY(cell(model, mobile, 0)->isEnabled());
        QVERIFY(!cell(model, mobile, DeviceModel::NicknameColumn)->isEditable());
        QVERIFY(server->isDetached());
        // Without a server there is nothing to warn about.
        QCOMPARE(m_notices, QStringList());

        // The mobile agent is the only ticked row, so unticking it leaves none ticked and the
        // signal must come once.
        QSignalSpy noneTicked(&model, &DeviceModel::uncheckCheckAll);
        click(model, mobile, Qt::Unchecked);
        QCOMPARE(noneTicked.count(), 1);
        QCOMPARE(cell(model, mobile, 0)->data(DeviceModel::RequestedStateRole).toString(),
                 QStringLiteral("Disconnected"));
        QVERIFY(waitForState(model, mobile, "Disconnected"));
        QVERIFY(mobile->isDetached());
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Unchecked);
        // Type and description were reported by the connected agent, so they are emptied with the
        // connection.
        QCOMPARE(cell(model, mobile, DeviceModel::TypeColumn)->text(), QString());
        QCOMPARE(cell(model, mobile, DeviceModel::DescriptionColumn)->text(), QString());
        QCOMPARE(iconOf(model, mobile), DeviceModel::idleIcon().cacheKey());
        // Disconnected as asked: the row takes edits again.
        QVERIFY(cell(model, mobile, DeviceModel::NicknameColumn)->isEditable());
        QVERIFY(cell(model, mobile, DeviceModel::AddressColumn)->isEditable());
    }

    void aClientOfAServerThatIsDownIsRefused()
    {
        // Replaces the project from init() with one whose server port has no agent behind it.
        newProject(AgentProcess::unusedUdpPort());
        DeviceModel model;
        DeviceBridge *server = record("Server");
        DeviceBridge *mobile = record("Mobile Agent");

        click(model, server, Qt::Checked);
        // Waits for the icon and not for the text, because the text already reads "Disconnected"
        // before the attempt has failed.
        QTRY_COMPARE_WITH_TIMEOUT(iconOf(model, server), DeviceModel::failedIcon().cacheKey(), 20000);
        QCOMPARE(cell(model, server, 0)->text(), QStringLiteral("Disconnected"));
        // A failed row is released completely: unticked, editable and ready for another try.
        QCOMPARE(cell(model, server, 0)->checkState(), Qt::Unchecked);
        QVERIFY(server->isDetached());
        QVERIFY(cell(model, server, DeviceModel::NicknameColumn)->isEditable());
        QVERIFY(cell(model, server, 0)->isEnabled());

        // The client names the server in its row; ticking it pairs them and refuses.
        cell(model, mobile, DeviceModel::ServerColumn)->setText("Server");
        click(model, mobile, Qt::Checked);
        // Only the cell was changed before the click, so the pairing in the record must come from
        // ticking the row.
        QCOMPARE(mobile->associatedDevice(), server);
        // The refusal comes within the click itself, so nothing has to be waited for.
        QCOMPARE(m_notices, QStringList{"Server is not connected. Failed to connect Mobile Agent."});
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Unchecked);
        QVERIFY(mobile->isDetached());
        QVERIFY(cell(model, mobile, DeviceModel::NicknameColumn)->isEditable());
    }

    void aKilledAgentShowsRedAndIsDetached()
    {
        DeviceModel model;
        DeviceBridge *mobile = record("Mobile Agent");
        click(model, mobile, Qt::Checked);
        QVERIFY(waitForState(model, mobile, "Connected"));

        m_mobileAgent.kill();
        // Created after the connection is up, so that it counts only what the loss of the agent
        // causes.
        QSignalSpy noneTicked(&model, &DeviceModel::uncheckCheckAll);
        Manager *manager = m_model->worker()->manager();
        // Queued into the manager's thread, so the call returns at once and the test can wait for
        // the row to change.
        QMetaObject::invokeMethod(manager, &Manager::refresh, Qt::QueuedConnection);
        QVERIFY(waitForState(model, mobile, "Disconnected"));
        // The detaching may come after the change of state, so it gets a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(mobile->isDetached(), 10000);
        QCOMPARE(iconOf(model, mobile), DeviceModel::failedIcon().cacheKey());
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(noneTicked.count(), 1);
        QVERIFY(cell(model, mobile, DeviceModel::AddressColumn)->isEditable());
        // The agent is shared with the tests that follow, which need it running again.
        QVERIFY(m_mobileAgent.restart());
    }

    void connectAllReservesServersBeforeClients()
    {
        DeviceModel model;
        DeviceBridge *server = record("Server");
        DeviceBridge *mobile = record("Mobile Agent");
        // This pairing makes the mobile agent a client of the server, and so a part of "Connect
        // All".
        mobile->setAssociatedDevice(server);
        QStringList events;
        for (DeviceBridge *bridge : {server, mobile}) {
            connect(bridge, &DeviceBridge::stateChanged, this, [&events, bridge] {
                // One state may be reported several times in a row; repeats are dropped so that
                // the log shows only real changes, such as "Server Connected" followed by "Mobile
                // Agent Connecting".
                const QString event = bridge->alias() + ' ' + bridge->mappedState();
                if (events.isEmpty() || events.last() != event)
                    events << event;
            });
        }
        model.connectStationaryDevices();
        QCOMPARE(cell(model, server, 0)->checkState(), Qt::Checked);
        // Right after the call only the server is ticked. The client's turn comes later, without
        // another click from the test.
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Unchecked);
        QVERIFY(waitForState(model, mobile, "Connected"));
        QVERIFY(waitForState(model, server, "Connected"));
        // The rule under test: the client may not begin to connect until its server is connected.
        QVERIFY2(events.indexOf("Server Connected") < events.indexOf("Mobile Agent Connecting"),
                 qPrintable(events.join(", ")));
        QCOMPARE(cell(model, server, DeviceModel::TypeColumn)->text(), QStringLiteral("Agent"));
        QCOMPARE(m_notices, QStringList());

        QSignalSpy noneTicked(&model, &DeviceModel::uncheckCheckAll);
        disconnectAll(model);
        QCOMPARE(cell(model, server, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Unchecked);
        QVERIFY(noneTicked.count() >= 1);
    }

    void connectAllWithoutServersTicksNothing()
    {
        DeviceModel model;
        // Removing the row also removes the record from the project, as the next check shows.
        model.removeDevice(model.nameItemOf(record("Server")));
        QCOMPARE(m_model->project()->stationaryDevices(), DeviceRecordList());
        model.connectStationaryDevices();
        // "Connect All" starts from the stationary servers, so a mobile agent without one is
        // neither ticked nor connected.
        QCOMPARE(cell(model, record("Mobile Agent"), 0)->checkState(), Qt::Unchecked);
        QVERIFY(record("Mobile Agent")->isDetached());
    }

    void rowsRebuiltWhileConnectedKeepTheirDevice()
    {
        DeviceModel model;
        DeviceBridge *mobile = record("Mobile Agent");
        click(model, mobile, Qt::Checked);
        QVERIFY(waitForState(model, mobile, "Connected"));

        // "Save As" installs the project anew: every row is rebuilt.
        QSignalSpy noneTicked(&model, &DeviceModel::uncheckCheckAll);
        QVERIFY(m_model->saveProject(m_dir.filePath("rebuilt.svProject")));
        // The signal comes once for the rebuild, even though the mobile agent's row ends up ticked
        // again.
        QCOMPARE(noneTicked.count(), 1);
        // The records outlive the rebuild, so the same pointer now finds its new row, which must
        // take its state from the device.
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Checked);
        QCOMPARE(cell(model, mobile, 0)->text(), QStringLiteral("Connected"));
        QCOMPARE(iconOf(model, mobile), DeviceModel::connectedIcon().cacheKey());
        QCOMPARE(cell(model, mobile, DeviceModel::TypeColumn)->text(), QStringLiteral("Agent"));
        QCOMPARE(cell(model, mobile, 0)->data(DeviceModel::RequestedStateRole).toString(), QStringLiteral("Connected"));
        QVERIFY(!cell(model, mobile, DeviceModel::NicknameColumn)->isEditable());
        QVERIFY(!cell(model, mobile, DeviceModel::AddressColumn)->isEditable());

        // The next notice of the record, here one that changes nothing, leaves it.
        emit mobile->stateChanged();
        // Nothing is expected to change, so there is no condition to wait for; the pause gives a
        // mistaken detach time to show.
        QTest::qWait(300);
        QVERIFY(mobile->isReserved());
        QCOMPARE(cell(model, mobile, 0)->checkState(), Qt::Checked);
        QCOMPARE(iconOf(model, mobile), DeviceModel::connectedIcon().cacheKey());
        disconnectAll(model);
    }
};

SV_PAGE_TEST_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
