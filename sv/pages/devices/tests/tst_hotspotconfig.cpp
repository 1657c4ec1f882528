// The reservation & relay server page against a real server (daskel -y) with two
// real agents registered at it (-z): connect and list, export as device records on
// the Agents & Devices page, refresh, disconnect, the server gone; the server address
// kept in the project and handed to the agent launcher; names from a server that no
// device name can hold.
#include "pages/devices/devicemodel.h"
#include "pages/devices/devicewindow.h"
#include "pages/devices/hotspotconfigwidget.h"
#include "pages/devices/hotspotdevicemodel.h"
#include "testcontroller.h"

#include "agentproto/repository.h"
#include "reposscript.h"
#include "app/devicebridge.h"
#include "app/model.h"
#include "app/runner.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "testsupport/daskelprocess.h"

#include <QAbstractItemModelTester>
#include <QHostInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

// The slots run in the order they are declared and share the server, the two agents and the model
// that initTestCase sets up, so that order matters: the last test stops the server for good and
// must stay last. A test that replaces the project leaves a fresh one with a configuration behind,
// which the next test builds on. Each test makes its own page, while notices from all of them
// arrive in the one shared list.
class TestHotspotConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    // Both run on this machine and so register under the same host name; only their ports tell
    // them apart.
    QProcess m_agents[2];
    quint16 m_serverPort = 0;
    quint16 m_agentPorts[2] = {0, 0};
    // Owned here. It stays null when initTestCase skips, and deleting null in cleanupTestCase is
    // harmless.
    SvModel *m_model = nullptr;
    // Everything but Info notices, in order of arrival; messages() gives their texts.
    QList<Notice> m_notices;

    bool startDaskel(QProcess &process, const QStringList &arguments, const QString &log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets a freshly picked unused port here, replacing any value in the inherited
        // environment.
        env.insert("DASKEL_REPOS_PORT", QString::number(unusedUdpPort()));
        process.setProcessEnvironment(env);
        // The log goes into the temporary directory under the given name, which is how serverLog()
        // finds the server's output again.
        return DaskelProcess::start(process, m_dir.path(), arguments + QStringList{"-L", m_dir.filePath(log)});
    }

    QByteArray serverLog() const
    {
        QFile file(m_dir.filePath("server.log"));
        // A log that cannot be opened yet reads as empty, so a caller can poll before the server
        // has written anything.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const Notice &notice : m_notices)
            texts << notice.message();
        return texts;
    }

    static QPushButton *button(HotspotConfigWidget &page, const char *name)
    {
        // Looks the button up by object name, and the callers use the result unchecked, so
        // renaming a control in the page means changing the names used here too.
        return page.findChild<QPushButton *>(name);
    }

    static QLineEdit *field(HotspotConfigWidget &page)
    {
        return page.findChild<QLineEdit *>("ServerIpLineEdit");
    }

    static QStringList enabled(HotspotConfigWidget &page)
    {
        QStringList names;
        // The names come out in this fixed order, whatever the layout of the page, and the
        // expected lists in the tests have to keep to it: address, Connect, Refresh, Export.
        for (QWidget *widget : QList<QWidget *>{field(page), button(page, "ConnectButton"),
                                                button(page, "RefreshButton"), button(page, "ExportButton")}) {
            if (widget->isEnabled())
                names << widget->objectName();
        }
        return names;
    }

    static QStringList column(HotspotDeviceModel *model, int column)
    {
        QStringList texts;
        // Walks the top-level rows only and needs an item in each cell of the column, since item()
        // gives null for a cell that was never set.
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->item(row, column)->text();
        return texts;
    }

    // Connect (or Disconnect) pressed; waits until the page takes controls back.
    static bool press(HotspotConfigWidget &page, const char *name)
    {
        QTest::mouseClick(button(page, name), Qt::LeftButton);
        // The Connect button is watched whichever button was pressed, because the page disables it
        // during a request. This relies on the page disabling it within the click itself;
        // otherwise the wait would end at once. True means only that the request is over, not that
        // it succeeded, so callers check isConnected() as well.
        return QTest::qWaitFor([&] { return button(page, "ConnectButton")->isEnabled(); }, 15000);
    }

    QStringList launcherStarts() const
    {
        QFile file(m_dir.filePath("launcher.txt"));
        // No file means that the launcher was never started, which gives an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // One entry for each start; skipping empty parts drops the piece after the final line
        // break.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    DeviceRecordList devicesNamed(const QString &alias) const
    {
        // Returns every match, not the first, so that a test can also prove an alias is unique in
        // the current project.
        DeviceRecordList found;
        for (DeviceRecord *device : m_model->project()->devices())
            if (device->alias() == alias)
                found << device;
        return found;
    }

private slots:
    void initTestCase()
    {
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
        // Set before the model exists and before a child starts; startDaskel copies this
        // environment, so the children see the same path.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
        m_serverPort = unusedUdpPort();
        QVERIFY(startDaskel(m_server, {"-y", "-a", QString::number(m_serverPort)}, "server.log"));
        // Gives the server a moment to come up. The proof that the agents registered is the wait
        // on the log below, not this pause.
        QTest::qWait(300);
        for (int i = 0; i < 2; ++i) {
            m_agentPorts[i] = unusedUdpPort();
            QVERIFY(startDaskel(m_agents[i],
                                {"-a", QString::number(m_agentPorts[i]), "-n", QString("far agent %1").arg(i), "-z",
                                 QString("127.0.0.1:%1").arg(m_serverPort)},
                                QString("agent%1.log").arg(i)));
        }
        // Both agents log the same line, as they share the host name, so the lines are counted:
        // one would prove only that one agent is there. On failure the whole log is printed.
        const QByteArray added = "Repository entry added for " + QHostInfo::localHostName().toLatin1();
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().count(added) >= 2; }, 10000), serverLog().constData());

        // A stand-in launcher that records how it was started.
        const QString launcher = m_dir.filePath("launcher.sh");
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each start appends its arguments as one line, for example "--port 18100 -z
        // relay.example:18300 --start". The script then turns into a long sleep, so that the
        // runner has a launcher that stays alive; exec keeps it one process, with no shell left
        // around it.
        script.write(QString("#!/bin/sh\necho \"$*\" >> '%1'\nexec sleep 600\n").arg(m_dir.filePath("launcher.txt")).toUtf8());
        script.close();
        // The file needs the execute bit to be started as a program, and closing it first makes
        // sure its text is written out.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_model = new SvModel;
        m_model->runner()->setLauncherPath(launcher);
        m_model->runner()->setShutdownWait(2000);
        // Info notices are dropped here, so the exact counts in the tests cover only the other
        // kinds.
        connect(m_model->notifications(), &Notifications::notify, this, [this](const Notice &notice) {
            if (!notice.types().testFlag(Notice::Info))
                m_notices << notice;
        });
        m_model->createProject();
    }

    void cleanupTestCase()
    {
        // The model goes first, while the agents and the server it may still be talking to are
        // running.
        delete m_model;
        for (QProcess &agent : m_agents)
            DaskelProcess::stop(agent);
        DaskelProcess::stop(m_server);
    }

    // Runs before each test, so counts start at zero; a test that wants to leave out its own
    // earlier notices clears the list again itself.
    void init() { m_notices.clear(); }

    void thePageStartsDisconnected()
    {
        HotspotConfigWidget page;
        QCOMPARE(enabled(page), QStringList({"ServerIpLineEdit", "ConnectButton"}));
        QCOMPARE(button(page, "ConnectButton")->text(), QStringLiteral("Connect"));
        QCOMPARE(button(page, "ConnectButton")->toolTip(),
                 QStringLiteral("Connect and download registered agents from the Reservation & Relay Server"));
        QCOMPARE(button(page, "ExportButton")->text(), QStringLiteral("Export Agents"));
        QCOMPARE(field(page)->maxLength(), 128);
        QCOMPARE(field(page)->text(), QString());
        QStringList headers;
        for (int i = 0; i < 4; ++i)
            headers << page.model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"Name", "Public Address", "Private Address", "Role"}));

        // Nothing to ask without a server, nor to refresh before connecting.
        QSignalSpy attach(&page, &HotspotConfigWidget::attach);
        QTest::mouseClick(button(page, "ConnectButton"), Qt::LeftButton);
        QCOMPARE(attach.count(), 0);
        field(page)->setText("127.0.0.1:0");
        QTest::mouseClick(button(page, "ConnectButton"), Qt::LeftButton);
        QCOMPARE(attach.count(), 0);
        // The Refresh button is disabled at this point and would ignore a click, so the slot is
        // called by name. Page and test share a thread, so its notice is in the list when the call
        // returns.
        page.metaObject()->invokeMethod(&page, "onRefresh");
        QCOMPARE(m_notices.size(), 3);
        const QList<QPair<QString, QString>> expected{
            {"HotspotConfig/ServerAddressWarning", "Please enter the Reservation & Relay Server IP address."},
            {"", "Reservation & Relay Server: The port in \"127.0.0.1:0\" is not a number from 1 to 65535."},
            {"HotspotConfig/ConnectToServerWarning", "Please connect to the Reservation & Relay Server first."}};
        // The three attempts above must give these notices in this order. An empty category marks
        // the one that cannot be silenced, the faulty port, so isOnce() is expected to be the
        // opposite of an empty category.
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(m_notices.at(i).category(), expected.at(i).first);
            QCOMPARE(m_notices.at(i).message(), expected.at(i).second);
            // The warnings are once-only: the engineer may silence them.
            QCOMPARE(m_notices.at(i).isOnce(), !expected.at(i).first.isEmpty());
            QVERIFY(m_notices.at(i).isStrong());
        }
    }

    void connectListsTheRegisteredAgentsAndExportsThem()
    {
        HotspotConfigWidget page;
        DeviceWindow devices;
        // Checks the model's consistency at every change for the rest of this test: filling, role
        // edits, refresh and emptying.
        QAbstractItemModelTester tester(page.model());
        field(page)->setText(QString("127.0.0.1:%1").arg(m_serverPort));
        QSignalSpy attach(&page, &HotspotConfigWidget::attach);
        QTest::mouseClick(button(page, "ConnectButton"), Qt::LeftButton);
        QCOMPARE(attach.count(), 1);
        // The signal carries the port first and the host second, both as text.
        QCOMPARE(attach.first(), (QList<QVariant>{QString::number(m_serverPort), "127.0.0.1"}));
        // While the answer is awaited all four controls are off, so no second request can be
        // started.
        QCOMPARE(enabled(page), QStringList());
        QVERIFY(QTest::qWaitFor([&] { return page.isConnected(); }, 15000));

        QCOMPARE(enabled(page), QStringList({"ConnectButton", "RefreshButton", "ExportButton"}));
        QCOMPARE(button(page, "ConnectButton")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(button(page, "ConnectButton")->toolTip(),
                 QStringLiteral("Disconnect from the Reservation & Relay Server.\nNote: You must stay connected to "
                                "the Reservation & Relay Server\nin order to run an assessment with these agents."));
        // The two agents; this program's own registration is not listed.
        const QString host = QHostInfo::localHostName();
        // The list shows the host name, not the -n name the agents were started with; that one
        // turns up only once an agent is reserved, further down.
        QCOMPARE(column(page.model(), 0), QStringList({host, host}));
        // The ports are picked at run time, so either agent may have the lower one. The rows are
        // expected in text order of their addresses, and after sorting first() stands for row 0
        // and last() for row 1.
        QStringList publics{QString("127.0.0.1:%1").arg(m_agentPorts[0]), QString("127.0.0.1:%1").arg(m_agentPorts[1])};
        publics.sort();
        QCOMPARE(column(page.model(), 1), publics);
        QCOMPARE(column(page.model(), 3), QStringList({"Mobile", "Mobile"}));
        QVERIFY(page.model()->item(0, 3)->isEditable());
        QVERIFY(!page.model()->item(0, 0)->isEditable());

        // Both are mobile agents by default; pairing is by name, so the second one,
        // on the same machine, gets a free name of its own.
        QTest::mouseClick(button(page, "ExportButton"), Qt::LeftButton);
        // The notice about the changed name comes before the closing one, and both are compared in
        // full, so a third notice would fail here too.
        QCOMPARE(messages(), QStringList({"Device name '" + host + "' already used: the agent at " + publics.last()
                                              + " was added as '" + host + " (2)'.",
                                          "Agents exported to Agents & Devices page."}));
        QCOMPARE(m_notices.last().category(), QStringLiteral("HotspotConfig/ExportDevices"));
        QVERIFY(m_notices.last().isOnce());
        // Exactly one record keeps the plain host name, and it is the one from row 0; the agent
        // from row 1 is found under the numbered name.
        const DeviceRecordList imported = devicesNamed(host);
        QCOMPARE(imported.size(), 1);
        auto *agent = qobject_cast<DeviceBridge *>(imported.first());
        QCOMPARE(agent->role(), DeviceRecord::Survey);
        QCOMPARE(agent->address() + ':' + agent->service(), publics.first());
        QCOMPARE(agent->associatedDevice(), devicesNamed("Server").first());
        const DeviceRecordList second = devicesNamed(host + " (2)");
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first()->address() + ':' + second.first()->service(), publics.last());
        // The two exported agents join one row that was in the group without them.
        QCOMPARE(devices.model()->mobileClientGroup()->rowCount(), 3);

        // The imported record reaches its agent.
        agent->setAssociatedDevice(nullptr);
        QStandardItem *name = devices.model()->nameItemOf(agent);
        name->parent()->child(name->row(), DeviceModel::ServerColumn)->setText("<WiFi scan only>");
        // Setting the check state through the model does what ticking the row does. The
        // reservation runs in the background, hence the wait for a state that is both reserved and
        // no longer pending.
        devices.model()->setData(name->parent()->child(name->row(), 0)->index(), Qt::Checked, Qt::CheckStateRole);
        QTRY_VERIFY_WITH_TIMEOUT(agent->isReserved() && !agent->isPending(), 15000);
        // The number is left open, because which of the two agents sorted first depends on the
        // ports.
        QVERIFY(agent->name().startsWith("far agent "));
        // Releases the agent again and waits until that is done, so that no reservation is left
        // over for the steps below.
        devices.model()->uncheckAll();
        QTRY_VERIFY_WITH_TIMEOUT(agent->isDetached(), 15000);

        // "None" leaves a row out; with no row to export, nothing goes.
        m_notices.clear();
        page.model()->item(0, 3)->setText("None");
        page.model()->item(1, 3)->setText("None");
        // Watches the signal that would create a device, so an export that warned but still went
        // ahead would be caught.
        QSignalSpy mobiles(&page, &HotspotConfigWidget::createMobileDeviceFromEndpt);
        QTest::mouseClick(button(page, "ExportButton"), Qt::LeftButton);
        QCOMPARE(mobiles.count(), 0);
        QCOMPARE(messages(), QStringList{"Please select a Role for the Agents to be exported."});
        QCOMPARE(m_notices.first().category(), QStringLiteral("HotspotConfig/SelectRoleWarning"));

        // Refresh asks again and replaces the list: the roles start over.
        QVERIFY(press(page, "RefreshButton"));
        // Refresh goes out through the same signal as Connect, so the count rises from 1 to 2, and
        // the roles set to "None" above are back at "Mobile".
        QCOMPARE(attach.count(), 2);
        QCOMPARE(column(page.model(), 3), QStringList({"Mobile", "Mobile"}));
        QVERIFY(page.isConnected());

        // Disconnecting empties the list.
        QSignalSpy detach(&page, &HotspotConfigWidget::detach);
        // Connected, the same button disconnects, so pressing it by its unchanged object name ends
        // the session.
        QVERIFY(press(page, "ConnectButton"));
        QCOMPARE(detach.count(), 1);
        QVERIFY(!page.isConnected());
        QCOMPARE(page.model()->rowCount(), 0);
        QCOMPARE(enabled(page), QStringList({"ServerIpLineEdit", "ConnectButton"}));
        QCOMPARE(button(page, "ConnectButton")->text(), QStringLiteral("Connect"));
    }

    void theServerAddressIsKeptAndHandedToTheLauncher()
    {
        HotspotConfigWidget page;
        Config *config = m_model->project()->firstConfig();
        // Saving first gives a clean state, so that isUnsaved() below shows whether the address
        // alone touched the project.
        QVERIFY(m_model->saveProject(m_dir.filePath("hotspot.svProject")));
        QVERIFY(!m_model->project()->isUnsaved());

        // A port out of range is refused, not replaced by the default.
        field(page)->setText("relay.example:70000");
        emit field(page)->editingFinished();
        // A line edit can report the end of editing more than once for the same text, on Enter and
        // again on losing focus; the repeat must not bring a second notice.
        emit field(page)->editingFinished();
        QCOMPARE(messages(), QStringList{"Reservation & Relay Server: The port in \"relay.example:70000\" is not a "
                                         "number from 1 to 65535."});
        QCOMPARE(config->repositoryServerAddrPort(), QString());
        QVERIFY(!m_model->project()->isUnsaved());
        QCOMPARE(launcherStarts(), QStringList());

        field(page)->setText("relay.example:18300");
        emit field(page)->editingFinished();
        QCOMPARE(config->repositoryServerAddrPort(), QStringLiteral("relay.example:18300"));
        QVERIFY(m_model->project()->isUnsaved());
        // The launcher is a process of its own and writes its line a little later, so this has to
        // poll.
        QTRY_COMPARE(launcherStarts(), QStringList{"--port 18100 -z relay.example:18300 --start"});

        // The address goes with the project file.
        QVERIFY(m_model->saveProject());
        // A separate project object reads the file, so the address has to come from disk and not
        // from the open project.
        Project read;
        QVERIFY(read.open(m_dir.filePath("hotspot.svProject")));
        QCOMPARE(read.firstConfig()->repositoryServerAddrPort(), QStringLiteral("relay.example:18300"));

        // Another project shows its own address; the launcher follows it.
        m_model->createProject();
        QCOMPARE(field(page)->text(), QString());
        m_model->openProject(m_dir.filePath("hotspot.svProject"));
        QCOMPARE(field(page)->text(), QStringLiteral("relay.example:18300"));
        // Going to a project without an address and back to the same one does not start the
        // launcher again.
        QCOMPARE(launcherStarts().size(), 1);
        // The address is set in the record, not typed into the page, and the project is then left
        // without saving. By the time of the check this has added no start either.
        m_model->project()->firstConfig()->setRepositoryServerAddrPort("10.9.9.9");
        m_model->createProject();
        m_model->openProject(m_dir.filePath("hotspot.svProject"));
        QCOMPARE(launcherStarts().size(), 1);

        // Without a configuration there is nothing to keep.
        m_model->setProject(new Project);
        QCOMPARE(field(page)->text(), QString());
        field(page)->setText("10.0.0.1");
        emit field(page)->editingFinished();
        // Still the single notice from the refused port at the top: finishing an edit with no
        // configuration adds none.
        QCOMPARE(m_notices.size(), 1);
        // Puts a project with a configuration back for the tests that follow.
        m_model->createProject();
    }

    // A server may list names of up to 127 characters; a device name holds 64. Each
    // longer one is left out with its server named, the others are listed and exported
    // as device records the project file takes back.
    void namesNoDeviceCanHoldAreLeftOutOneByOne()
    {
        m_model->createProject();
        ScriptedReposServer server;
        const auto endpoint = [](const QByteArray &name, quint16 port) {
            ReposAnswer::Endpoint entry;
            entry.name = name;
            // The port doubles as the id, which keeps the entries apart even where two share a
            // name.
            entry.id = port;
            entry.publicPair = EndptAddrPort(QHostAddress(QHostAddress::LocalHost), port);
            return entry;
        };
        // 64 characters is the longest name accepted, 65 the shortest refused and 127 the longest
        // a server may list, so both edges are covered. Using the longest name twice also forces a
        // numbered one at the limit.
        const QByteArray longest(64, 'b');
        server.endpoints = {endpoint(QByteArray(65, 'a'), 19001), endpoint(QByteArray(127, 'a'), 19002),
                            endpoint(longest, 19003), endpoint(longest, 19004), endpoint("ward agent", 19005)};

        HotspotConfigWidget page;
        const QString address = QString("127.0.0.1:%1").arg(server.port());
        field(page)->setText(address);
        QVERIFY(press(page, "ConnectButton"));
        QVERIFY(page.isConnected());
        // Of the five entries the two too long are gone, and one refused name does not cost the
        // rest of the list.
        QCOMPARE(column(page.model(), 0), QStringList({longest, longest, "ward agent"}));
        QCOMPARE(messages(),
                 QStringList({"Reservation & Relay Server " + address + ": the agent at 127.0.0.1:19001 is not "
                                                                        "listed: its name of 65 characters is longer "
                                                                        "than 64.",
                              "Reservation & Relay Server " + address + ": the agent at 127.0.0.1:19002 is not "
                                                                        "listed: its name of 127 characters is longer "
                                                                        "than 64."}));
        QVERIFY(m_notices.first().types().testFlag(Notice::Warning));

        // The second agent of a name that long gets its number within the limit.
        DeviceWindow devices;
        QTest::mouseClick(button(page, "ExportButton"), Qt::LeftButton);
        // The name is cut to make room for its number: 60 characters plus the 4 of " (2)" give 64
        // again.
        const QString numbered = QString(longest.left(60)) + " (2)";
        QCOMPARE(devicesNamed(longest).size(), 1);
        QCOMPARE(devicesNamed(numbered).size(), 1);
        QCOMPARE(devicesNamed("ward agent").size(), 1);
        QVERIFY(m_model->saveProject(m_dir.filePath("relay-names.svProject")));
        Project read;
        // Reading the file back proves that names at the limit pass the loading code as well as
        // the export.
        QVERIFY2(read.open(m_dir.filePath("relay-names.svProject")), qPrintable(read.errorString()));
        QStringList names;
        for (DeviceRecord *device : read.devices())
            names << device->alias();
        QVERIFY(names.contains(longest) && names.contains(numbered) && names.contains("ward agent"));
        // Disconnects while the scripted server still exists, as it goes away at the end of this
        // test.
        QVERIFY(press(page, "ConnectButton"));
        QVERIFY(!page.isConnected());
        m_model->createProject();
    }

    void aServerThatIsGoneKeepsTheList()
    {
        Repository *repository = m_model->worker()->repository();
        // The repository runs in another thread, so the call is queued there and waited for; from
        // the same thread this kind of call would deadlock. The short timeout lets the failing
        // refresh end well within the 15 seconds press() allows.
        QMetaObject::invokeMethod(repository, [repository] { repository->setRequestTimeout(500); },
                                  Qt::BlockingQueuedConnection);
        HotspotConfigWidget page;
        field(page)->setText(QString(":%1").arg(m_serverPort)); // the built-in host
        QVERIFY(press(page, "ConnectButton"));
        QCOMPARE(page.model()->rowCount(), 2);

        // Stopped while the page still counts as connected, so that the page learns of it only
        // through the refresh.
        DaskelProcess::stop(m_server);
        m_notices.clear();
        QVERIFY(press(page, "RefreshButton"));
        QVERIFY(!page.isConnected());
        QCOMPARE(m_notices.size(), 1);
        // Only the start is compared, as the rest depends on how the request failed.
        QVERIFY2(m_notices.first().message().startsWith("Reservation & Relay Server: "),
                 qPrintable(m_notices.first().message()));
        QVERIFY(!m_notices.first().isOnce());
        QTest::qWait(300); // the emptied list the client reports afterwards
        // The two rows must survive the failure and the late empty list alike, unlike a disconnect
        // by the user, which empties the table.
        QCOMPARE(page.model()->rowCount(), 2);
        // The address can be edited again, so the user can try another server.
        QCOMPARE(enabled(page), QStringList({"ServerIpLineEdit", "ConnectButton"}));
        QCOMPARE(button(page, "ConnectButton")->text(), QStringLiteral("Connect"));
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
SV_PAGE_TEST_MAIN(TestHotspotConfig)
#include "tst_hotspotconfig.moc"
