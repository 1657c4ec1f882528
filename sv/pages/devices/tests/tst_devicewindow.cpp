// The Agents & Devices page: devices created through the dialog and by import within
// the limits per kind, the removal guards, cell edits written to the records (strictly
// read addresses, unique nicknames), the header layout kept between runs, and a
// project saved after these edits reading back equal.
#include "pages/devices/adddevicedialog.h"
#include "pages/devices/devicemode.h"
#include "pages/devices/devicemodel.h"
#include "pages/devices/devicetreeview.h"
#include "pages/devices/devicewindow.h"
#include "testcontroller.h"

#include "app/devicebridge.h"
#include "app/model.h"
#include "app/repobridge.h"
#include "app/survey.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "engine/manager.h"
#include "itemeditors/comboboxdelegate.h"
#include "itemeditors/listdelegate.h"
#include "testsupport/agentprocess.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Every entry gets the same endpoint type, so in the import tests the role of a device comes from
// the bridge slot called, not from the entry. The address must be a literal IP, because
// QHostAddress parses text and does not resolve host names.
EndptArxEntry endpoint(const QString &tag, const QString &address, quint32 port)
{
    EndptArxEntry entry;
    entry.setBindingTag(tag);
    entry.setEndptType(1);
    entry.setPublicAddrPort(EndptAddrPort(QHostAddress(address), port));
    return entry;
}

// What the project file keeps of a device, associations by name.
QStringList described(const DeviceRecordList &devices)
{
    // Device pointers differ between two projects, so each record is flattened to text that can be
    // compared. The role is written as its number and a missing association as an empty last
    // field. Lines follow the project's device order, so comparing two lists also compares that
    // order.
    QStringList lines;
    for (DeviceRecord *device : devices) {
        lines << QStringList{device->alias(), device->address(), device->service(), device->profile(),
                             QString::number(device->role()),
                             device->associatedDevice() ? device->associatedDevice()->alias() : QString()}
                     .join('|');
    }
    return lines;
}

} // namespace

// The tests share one model for the whole run, while init() gives each of them a fresh project and
// an empty notice list. A fresh project already holds the stationary "Server" and one mobile
// client, "Mobile Agent"; the counts and limits below include these two.
class TestDeviceWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This initializer reads m_dir, so m_dir must stay declared above it. Members are destroyed in
    // reverse order, so the agent also goes before its directory is deleted.
    AgentProcess m_agent{m_dir.path(), QStringLiteral("page agent")};
    SvModel *m_model = nullptr;
    QStringList m_notices;

    // Matches the nickname exactly, including case, although the page treats names that differ
    // only in case as equal. Returns null when no device has the name, which the tests use to
    // prove a refusal or a removal.
    DeviceBridge *record(const QString &alias) const
    {
        for (DeviceRecord *device : m_model->project()->devices()) {
            if (device->alias() == alias)
                return qobject_cast<DeviceBridge *>(device);
        }
        return nullptr;
    }

    // Each comparison adds 0 or 1, so the sum is the number of devices with that role.
    int countOf(DeviceRecord::Role role) const
    {
        int count = 0;
        for (DeviceRecord *device : m_model->project()->devices())
            count += device->role() == role;
        return count;
    }

    // Finds the device's row through its nickname item and takes the requested column from the
    // same parent. The bridge must not be null and must have a row in this window's model. Callers
    // ask for a new index each time rather than keep one across changes to the rows.
    static QModelIndex indexOf(DeviceWindow &window, DeviceBridge *bridge, int column)
    {
        QStandardItem *name = window.model()->nameItemOf(bridge);
        return name->parent()->child(name->row(), column)->index();
    }

    // Opens the cell's editor as a click would, lets `type` fill it, and commits.
    static void editCell(DeviceWindow &window, DeviceBridge *bridge, int column,
                         const std::function<void(QWidget *)> &type)
    {
        DeviceTreeView *view = window.view();
        const QModelIndex index = indexOf(window, bridge, column);
        view->setCurrentIndex(index);
        // Setting the current index does not emit clicked, so the signal is sent by hand. The page
        // prepares a cell for editing in response to it, so it has to come before edit().
        emit view->clicked(index);
        view->edit(index);
        // The view normally knows the editor it opened for the index; the widget with keyboard
        // focus is the fallback when it reports none.
        QWidget *editor = view->indexWidget(index);
        if (!editor)
            editor = QApplication::focusWidget();
        // A failed QVERIFY returns only from the function it stands in. Here it leaves editCell,
        // and in the lambdas below only the lambda, so the calling test carries on with its next
        // line and is still recorded as failed.
        QVERIFY(editor);
        type(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's stock delegates queue the commit after Return instead of doing it inside the key
        // event. Without running the event loop here, callers would read the record before the
        // edit had reached it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Replaces the whole text of a line edit cell with real key events, so the input passes
    // through whatever checks the editor applies while typing. Selecting everything first keeps
    // the old value from being mixed with the new one.
    static void typeText(DeviceWindow &window, DeviceBridge *bridge, int column, const QString &text)
    {
        editCell(window, bridge, column, [text](QWidget *editor) {
            auto *line = qobject_cast<QLineEdit *>(editor);
            QVERIFY(line);
            line->selectAll();
            QTest::keyClicks(line, text);
        });
    }

    // Picks an entry of a combo box cell by its exact text. The entry is looked up before it is
    // set, because findText gives -1 for a missing one and setting -1 would silently clear the
    // choice; the failure message then names the entry.
    static void chooseEntry(DeviceWindow &window, DeviceBridge *bridge, int column, const QString &text)
    {
        editCell(window, bridge, column, [text](QWidget *editor) {
            auto *box = qobject_cast<QComboBox *>(editor);
            QVERIFY(box);
            QVERIFY2(box->findText(text) >= 0, qPrintable(text));
            box->setCurrentIndex(box->findText(text));
        });
    }

    // Reads what the page displays rather than what the record holds, so tests can check the two
    // separately, for instance after a refused edit.
    static QString cellText(DeviceWindow &window, DeviceBridge *bridge, int column)
    {
        return indexOf(window, bridge, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        // Set before the model is constructed, so that code run by its constructor already sees
        // the variable. The path lies in the temporary directory and disappears with it.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
        m_model = new SvModel;
        // Informational notices are dropped, so an empty m_notices means that nothing more serious
        // was reported, not that there were no messages at all. The rest are kept in order of
        // arrival, and comparing the list checks their number and order as well as their text.
        connect(m_model->notifications(), &Notifications::notify, this, [this](const Notice &notice) {
            if (!notice.types().testFlag(Notice::Info))
                m_notices << notice.message();
        });
    }

    void cleanupTestCase()
    {
        delete m_model;
        // Also covers a test that returned early on a failed check, before reaching its own
        // stop().
        m_agent.stop();
    }

    void init()
    {
        // The list is cleared before the project is created, so a notice raised by the creation
        // itself counts against the test.
        m_notices.clear();
        m_model->createProject();
    }

    void thePageHasItsDockAndTree()
    {
        DeviceMode mode;
        QCOMPARE(mode.action->text(), QStringLiteral("Agents && Devices"));
        QVERIFY(!mode.action->icon().isNull());
        QSignalSpy shown(mode.action, &QAction::triggered);
        // A survey that fails to start must bring this page forward, which shows as exactly one
        // trigger of the mode's action.
        emit m_model->survey()->startFailed();
        QCOMPARE(shown.count(), 1);

        // The main window owns the page; here the test does.
        QScopedPointer<DeviceWindow> window(static_cast<DeviceWindow *>(mode.window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Devices"));
        auto *dock = window->findChild<QDockWidget *>();
        QCOMPARE(dock->windowTitle(), QStringLiteral("Agents & Devices"));
        QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
        QCOMPARE(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        // Copies of one icon share a cache key, so collecting the keys in a set shows whether the
        // icons differ. The mode's icon and the two button icons must leave three entries; a
        // reused icon would leave fewer.
        QSet<qint64> icons{mode.action->icon().cacheKey()};
        for (const char *name : {"addAgentButton", "delAgentButton"}) {
            auto *button = window->findChild<QToolButton *>(name);
            QVERIFY(button);
            QCOMPARE(button->width(), 168);
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            icons.insert(button->icon().cacheKey());
        }
        QCOMPARE(window->findChild<QToolButton *>("addAgentButton")->text(), QStringLiteral("Add Device"));
        QCOMPARE(window->findChild<QToolButton *>("delAgentButton")->text(), QStringLiteral("Remove Device"));
        QCOMPARE(icons.size(), 3);
        QCOMPARE(window->centralWidget(), window->view());
        auto *checkAll = window->view()->findChild<QCheckBox *>("CheckAllBox");
        QCOMPARE(checkAll->toolTip(), QStringLiteral("Connect All"));
        QCOMPARE(checkAll->pos(), QPoint(4, 4));
        QCOMPARE(window->view()->columnWidth(4), 135);
        QVERIFY(window->view()->isExpanded(window->model()->mobileClientGroup()->index()));
    }

    void addDeviceRunsTheDialog()
    {
        DeviceWindow window;
        QAbstractItemModelTester tester(window.model());
        // The answer is registered before the click, because the dialog opens and is dealt with
        // while the click is being handled. The record is expected to exist as soon as mouseClick
        // returns.
        answerNextDialog([](QWidget *dialog) {
            QVERIFY(qobject_cast<AddDeviceDialog *>(dialog));
            dialog->findChild<QRadioButton *>("mobileClientButton")->click();
            dialog->findChild<QLineEdit *>("nicknameLineEdit")->setText("Walker");
            dialog->findChild<QLineEdit *>("addressLineEdit")->setText("10.0.0.7:18111");
            auto *hostType = dialog->findChild<QComboBox *>("hostTypeComboBox");
            hostType->setCurrentIndex(hostType->findText("Scanner"));
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("OK"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        QTest::mouseClick(window.findChild<QToolButton *>("addAgentButton"), Qt::LeftButton);
        DeviceBridge *walker = record("Walker");
        QVERIFY(walker);
        QCOMPARE(walker->role(), DeviceRecord::Survey);
        QCOMPARE(walker->address(), QStringLiteral("10.0.0.7"));
        QCOMPARE(walker->service(), QStringLiteral("18111"));
        QCOMPARE(walker->profile(), QStringLiteral("Scanner"));
        QCOMPARE(walker->associatedDevice(), nullptr); // "<WiFi scan only>" was the choice
        // The cell shows the port here because it is not 18100. A device on 18100 shows the
        // address alone, as cellEditsReachTheRecords checks.
        QCOMPARE(cellText(window, walker, DeviceModel::AddressColumn), QStringLiteral("10.0.0.7:18111"));
        QVERIFY(m_model->project()->isUnsaved());
    }

    void createdDevicesArePairedByName()
    {
        DeviceWindow window;
        // An empty server name leaves the choice to the page, which pairs the mobile client with
        // the project's server. The explicit "<WiFi scan only>" entry below is what keeps a client
        // unpaired.
        window.addAgent("Mobile", "Paired", "10.0.0.2", "18100", "Laptop", QString());
        QCOMPARE(record("Paired")->associatedDevice(), record("Server"));
        window.addAgent("Mobile", "Scan Only", "10.0.0.3", "18100", "Laptop", "<WiFi scan only>");
        QCOMPARE(record("Scan Only")->associatedDevice(), nullptr);
        // A test device pairs only with a server that reports the capability.
        window.addAgent("QT4807", "Console", "10.0.0.4", "5000", "Generic", QString());
        QCOMPARE(record("Console")->role(), DeviceRecord::Ecosystem);
        QCOMPARE(record("Console")->associatedDevice(), nullptr);
        window.addAgent("QN4807", "Host", "10.0.0.5", "18100", QString(), QString());
        QCOMPARE(record("Host")->role(), DeviceRecord::Stationary);
        QCOMPARE(window.model()->devicesByRole(DeviceRecord::Stationary),
                 (QList<DeviceBridge *>{record("Server"), record("Host")}));
        // Leaving the console unpaired is a normal result and raises no notice.
        QCOMPARE(m_notices, QStringList());
    }

    void eachKindHasItsLimit_data()
    {
        QTest::addColumn<QStringList>("types"); // added in turn; the last one is refused
        QTest::addColumn<QString>("notice");
        const QString limit = QStringLiteral("The maximum number of %1 supported is %2.");
        // The project's own server counts towards the limit: 1 existing plus 3 added makes 4, so
        // the fourth addition is refused.
        QTest::newRow("stationary servers") << QStringList{"Stationary", "Stationary", "Stationary", "Stationary"}
                                            << limit.arg("Stationary Servers").arg(4);
        // QN4807 devices and plain servers draw on the same limit of 4, whichever order they are
        // added in.
        QTest::newRow("a QN4807 is a server") << QStringList{"QN4807", "Stationary", "QN4807", "QN4807"}
                                              << limit.arg("Stationary Servers").arg(4);
        // One mobile client exists already, so nine additions reach 10 and the tenth is refused.
        QTest::newRow("mobile clients") << QStringList(QVector<QString>(10, "Mobile").toList()) << limit.arg("Mobile Clients").arg(10);
        // A fresh project has no test device, so four additions fit and the fifth is refused.
        QTest::newRow("QT4807 devices") << QStringList(QVector<QString>(5, "QT4807").toList()) << limit.arg("Stationary Clients").arg(4);
    }
    void eachKindHasItsLimit()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, notice);
        DeviceWindow window;
        const int before = m_model->project()->devices().size();
        for (int i = 0; i < types.size(); ++i)
            window.addAgent(types.at(i), QStringLiteral("device %1").arg(i), "10.0.0.1", "18100", QString(),
                            QString());
        // Exactly one notice means that the earlier additions were accepted silently and only the
        // last one hit the limit.
        QCOMPARE(m_notices, QStringList{notice});
        // For the stationary row this is 2 devices before, 4 attempts and 1 refusal, giving 5.
        QCOMPARE(m_model->project()->devices().size(), before + types.size() - 1);
        QVERIFY(!record(QStringLiteral("device %1").arg(types.size() - 1)));
    }

    void importsFillOnlyTheRoomLeft()
    {
        DeviceWindow window;
        for (int i = 0; i < 7; ++i)
            window.addAgent("Mobile", QStringLiteral("walker %1").arg(i), "10.0.0.1", "18100", "Laptop", QString());
        // Seven walkers plus the project's own mobile client leave room for two more below the
        // limit of 10.
        QCOMPARE(countOf(DeviceRecord::Survey), 8);
        // Through the relay server bridge, as the relay server page sends them.
        m_model->repoBridge()->onCreateMobileDeviceFromEndpt(
            {endpoint("far one", "192.0.2.1", 18100), endpoint("far two", "192.0.2.2", 18101),
             endpoint("far three", "192.0.2.3", 18102)});
        // The batch is not refused as a whole: entries are taken in order until the room is used
        // up. Two of the three fit, and the third causes the single notice.
        QCOMPARE(countOf(DeviceRecord::Survey), 10);
        QCOMPARE(m_notices, QStringList{"The maximum number of Mobile Clients supported is 10."});
        DeviceBridge *far = record("far two");
        QCOMPARE(far->address(), QStringLiteral("192.0.2.2"));
        QCOMPARE(far->service(), QStringLiteral("18101"));
        // The entries carry no host type or server, so an imported mobile client gets "Laptop" and
        // is paired with the project's server.
        QCOMPARE(far->profile(), QStringLiteral("Laptop"));
        QCOMPARE(far->associatedDevice(), record("Server"));
        QVERIFY(!record("far three"));
    }

    void importedNamesThatAreTakenGetAFreeOne()
    {
        DeviceWindow window;
        // Two agents on one machine register under its host name; "SERVER" is taken
        // by the project's own server (names compare without case).
        m_model->repoBridge()->onCreateFixedDeviceFromEndpt(
            {endpoint("SERVER", "192.0.2.1", 18100), endpoint("lab", "192.0.2.2", 18100)});
        // Names must be unique across all kinds, not just within one: "Lab" collides with the
        // stationary "lab" from the batch before.
        m_model->repoBridge()->onCreateEcosystemDeviceFromEndpt(
            {endpoint("Lab", "192.0.2.3", 5000), endpoint("console", "192.0.2.4", 5000)});
        // The first "laptop" is free and keeps its name. The second becomes "laptop (2)", and the
        // third finds both taken and becomes "laptop (3)". Unlike a nickname edit, an import with
        // a taken name is renamed rather than refused.
        m_model->repoBridge()->onCreateMobileDeviceFromEndpt(
            {endpoint("laptop", "192.0.2.5", 18100), endpoint("laptop", "192.0.2.5", 18101),
             endpoint("laptop", "192.0.2.5", 18102)});
        QCOMPARE(m_notices,
                 QStringList({"Device name 'SERVER' already used: the agent at 192.0.2.1:18100 was added as 'SERVER (2)'.",
                              "Device name 'Lab' already used: the agent at 192.0.2.3:5000 was added as 'Lab (2)'.",
                              "Device name 'laptop' already used: the agent at 192.0.2.5:18101 was added as 'laptop (2)'.",
                              "Device name 'laptop' already used: the agent at 192.0.2.5:18102 was added as 'laptop (3)'."}));
        QCOMPARE(record("SERVER (2)")->role(), DeviceRecord::Stationary);
        QCOMPARE(record("SERVER (2)")->address(), QStringLiteral("192.0.2.1"));
        QCOMPARE(record("lab")->role(), DeviceRecord::Stationary);
        QCOMPARE(record("Lab (2)")->role(), DeviceRecord::Ecosystem);
        QCOMPARE(record("console")->profile(), QStringLiteral("Generic"));
        QCOMPARE(record("laptop (3)")->service(), QStringLiteral("18102"));
        QCOMPARE(record("laptop (3)")->role(), DeviceRecord::Survey);
        // Two devices of the fresh project plus 2 servers, 2 test devices and 3 mobile clients.
        QCOMPARE(m_model->project()->devices().size(), 9);
    }

    void removalIsGuarded()
    {
        DeviceWindow window;
        DeviceTreeView *view = window.view();
        // The button acts on the view's current index, so each case sets that first. The cases use
        // different columns on purpose, since any cell of a row stands for its device.
        auto remove = [&window] { QTest::mouseClick(window.findChild<QToolButton *>("delAgentButton"), Qt::LeftButton); };

        // A group heading is not a device. Removing it does nothing and adds no notice, so the one
        // notice expected below comes from the last mobile client alone.
        view->setCurrentIndex(window.model()->mobileClientGroup()->index());
        remove();
        view->setCurrentIndex(indexOf(window, record("Mobile Agent"), DeviceModel::AddressColumn));
        remove();
        QCOMPARE(m_notices, QStringList{"Failed to remove Agent. At least one Agent is required to run the assessment."});

        window.addAgent("Mobile", "Second", "10.0.0.2", "18100", "Laptop", QString());
        QCOMPARE(record("Second")->associatedDevice(), record("Server"));
        m_notices.clear();
        view->setCurrentIndex(indexOf(window, record("Server"), DeviceModel::NicknameColumn));
        remove();
        QCOMPARE(m_notices, QStringList{"The Agent 'Server' is currently associated with one or more Mobile "
                                        "Agent(s). Unable to remove it."});
        QCOMPARE(m_model->project()->devices().size(), 3);

        m_notices.clear();
        // Saving clears the unsaved state left by adding "Second", so the isUnsaved() check below
        // can only be satisfied by the removal.
        m_model->project()->save(m_dir.filePath("guarded.svProject"));
        view->setCurrentIndex(indexOf(window, record("Second"), DeviceModel::StateColumn));
        remove();
        QCOMPARE(m_notices, QStringList());
        QVERIFY(!record("Second"));
        QVERIFY(m_model->project()->isUnsaved());
        QCOMPARE(window.model()->mobileClientGroup()->rowCount(), 1);
        QCOMPARE(m_model->project()->devices().size(), 2);
    }

    void removingAConnectedDeviceAsksFirst()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // An unused port keeps the agent clear of others already running on this machine.
        QVERIFY(m_agent.start(AgentProcess::unusedUdpPort()));
        DeviceWindow window;
        window.addAgent("Mobile", "Live", "127.0.0.1", QString::number(m_agent.port()), "Laptop", "<WiFi scan only>");
        DeviceBridge *live = record("Live");
        // Checking the state cell is what connects a device. Setting the check state on the model
        // does the same without having to hit the check box with the mouse.
        window.model()->setData(indexOf(window, live, DeviceModel::StateColumn), Qt::Checked, Qt::CheckStateRole);
        // The connection is made asynchronously. Reserved alone is not enough, because the device
        // may still be pending, so the test waits for both conditions for up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(live->isReserved() && !live->isPending(), 15000);
        // Connected cells prepare no editor and stay locked.
        emit window.view()->clicked(indexOf(window, live, DeviceModel::HostTypeColumn));
        QVERIFY(!window.model()->itemFromIndex(indexOf(window, live, DeviceModel::HostTypeColumn))->isEditable());

        window.view()->setCurrentIndex(indexOf(window, live, DeviceModel::NicknameColumn));
        QString question;
        // The reply is set up before the click that raises the question, and each reply serves one
        // message box, so the second attempt registers its own. Cancel must leave the device in
        // place.
        answerMessageBox(QMessageBox::Cancel, &question);
        QTest::mouseClick(window.findChild<QToolButton *>("delAgentButton"), Qt::LeftButton);
        QCOMPARE(question, QStringLiteral("The agent is connected. Do you still want to remove it?"));
        QVERIFY(record("Live"));
        answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(window.findChild<QToolButton *>("delAgentButton"), Qt::LeftButton);
        QVERIFY(!record("Live"));
        m_agent.stop();
    }

    void cellEditsReachTheRecords()
    {
        DeviceWindow window;
        QAbstractItemModelTester tester(window.model());
        window.addAgent("Mobile", "Walker", "10.0.0.2", "18100", "Laptop", "<WiFi scan only>");
        DeviceBridge *walker = record("Walker");
        DeviceBridge *server = record("Server");

        // The name is taken by "Mobile Agent", since names compare without case. The edit is
        // refused, and both the record and the cell go back to "Walker".
        typeText(window, walker, DeviceModel::NicknameColumn, "mobile agent");
        QCOMPARE(m_notices, QStringList{"Device name 'mobile agent' already used. Please use a different one."});
        QCOMPARE(walker->alias(), QStringLiteral("Walker"));
        QCOMPARE(cellText(window, walker, DeviceModel::NicknameColumn), QStringLiteral("Walker"));

        m_notices.clear();
        typeText(window, walker, DeviceModel::AddressColumn, "10.1.1.1:99999");
        QCOMPARE(m_notices, QStringList{"The port in \"10.1.1.1:99999\" is not a number from 1 to 65535."});
        QCOMPARE(walker->address(), QStringLiteral("10.0.0.2"));
        QCOMPARE(walker->service(), QStringLiteral("18100"));
        QCOMPARE(cellText(window, walker, DeviceModel::AddressColumn), QStringLiteral("10.0.0.2"));
        m_notices.clear();
        typeText(window, walker, DeviceModel::AddressColumn, "walker.example:7000");
        QCOMPARE(walker->address(), QStringLiteral("walker.example"));
        QCOMPARE(walker->service(), QStringLiteral("7000"));
        // An address typed without a port means port 18100; the 7000 from the edit before is not
        // kept.
        typeText(window, walker, DeviceModel::AddressColumn, "10.2.2.2");
        QCOMPARE(walker->address(), QStringLiteral("10.2.2.2"));
        QCOMPARE(walker->service(), QStringLiteral("18100"));
        QCOMPARE(m_notices, QStringList());

        chooseEntry(window, walker, DeviceModel::HostTypeColumn, "VoFi");
        QCOMPARE(walker->profile(), QStringLiteral("VoFi"));
        // The delegate offers the host types of the project's first configuration in sorted order,
        // so the expected list is sorted before comparing.
        QStringList hostTypes = m_model->project()->firstConfig()->hostTypes();
        hostTypes.sort();
        QCOMPARE(window.view()->findChild<ListDelegate *>("hostTypeDelegate")->items(), hostTypes);
        chooseEntry(window, walker, DeviceModel::ServerColumn, "Server");
        QCOMPARE(walker->associatedDevice(), server);

        // The association points at the record and not at its name, so renaming the server also
        // changes the text in the walker's server cell. The server pointer stays valid through the
        // rename, while record("Server") would now return null.
        typeText(window, server, DeviceModel::NicknameColumn, "Main Server");
        QCOMPARE(server->alias(), QStringLiteral("Main Server"));
        QCOMPARE(cellText(window, walker, DeviceModel::ServerColumn), QStringLiteral("Main Server"));
        chooseEntry(window, walker, DeviceModel::ServerColumn, "<WiFi scan only>");
        QCOMPARE(walker->associatedDevice(), nullptr);
        // A stationary server has no host type or server to choose.
        emit window.view()->clicked(indexOf(window, server, DeviceModel::HostTypeColumn));
        QVERIFY(!window.model()->itemFromIndex(indexOf(window, server, DeviceModel::HostTypeColumn))->isEditable());
        QVERIFY(!window.model()->itemFromIndex(indexOf(window, server, DeviceModel::ServerColumn))->isEditable());
        QCOMPARE(m_notices, QStringList());
    }

    void aSavedProjectReadsBackEqual()
    {
        {
            // The window lives only in this block, so the page is gone before the project is
            // described and saved, and the result rests on the records alone.
            DeviceWindow window;
            window.addAgent("Stationary", "Rack", "10.0.0.9", "18200", QString(), QString());
            window.addAgent("Mobile", "Walker", "10.0.0.2", "18100", "Scanner", "Rack");
            window.addAgent("QT4807", "Console", "10.0.0.4", "5000", "Generic", QString());
            // The walker was paired while the server was still called "Rack". The saved
            // association must follow the new name, which the check for "Rack Server" below
            // confirms.
            typeText(window, record("Rack"), DeviceModel::NicknameColumn, "Rack Server");
            typeText(window, record("Walker"), DeviceModel::AddressColumn, "walker.example:7000");
            window.view()->setCurrentIndex(indexOf(window, record("Console"), DeviceModel::NicknameColumn));
            QTest::mouseClick(window.findChild<QToolButton *>("delAgentButton"), Qt::LeftButton);
        }
        QCOMPARE(m_notices, QStringList());
        const QStringList edited = described(m_model->project()->devices());
        // Two devices of the fresh project plus three added, less the removed console. The console
        // is not connected, so its removal asks no question.
        QCOMPARE(edited.size(), 4);
        // The 0 is the number of the Survey role, which mobile clients have.
        QVERIFY(edited.contains("Walker|walker.example|7000|Scanner|0|Rack Server"));
        const QString path = m_dir.filePath("edited.svProject");
        QVERIFY(m_model->saveProject(path));
        // Reading into a separate project makes the comparison depend on the file and not on state
        // still held by the model.
        Project read;
        QVERIFY(read.open(path));
        QCOMPARE(described(read.devices()), edited);
    }

    void theHeaderLayoutIsKeptWithItsMarker()
    {
        QSettings settings;
        // Other tests open the page with the same settings, so the marker may already be there.
        // Removing it makes the first view start from the default layout.
        settings.remove("v3");
        {
            DeviceModel model;
            DeviceTreeView view(&model);
            // The width is stored when the view is destroyed at the end of the block. The view is
            // declared after the model so that it goes first, while its model still exists.
            view.setColumnWidth(2, 77);
        }
        QCOMPARE(settings.value("v3").toInt(), 1);
        QVERIFY(!settings.value("DevicesAgentsTreeState").toByteArray().isEmpty());
        {
            DeviceModel model;
            DeviceTreeView view(&model);
            QCOMPARE(view.columnWidth(2), 77);
        }
        // A state saved without the marker is another layout's.
        settings.remove("v3");
        DeviceModel model;
        DeviceTreeView view(&model);
        QCOMPARE(view.columnWidth(2), 90);
    }

    void aProjectWithoutConfigurationWorks()
    {
        // Replaces the project made by init() with a bare one that has neither devices nor a
        // configuration, so there is no server to pair with and there are no host types to offer.
        m_model->setProject(new Project);
        DeviceWindow window;
        window.addAgent("Mobile", "Walker", "10.0.0.2", "18100", QString(), QString());
        QCOMPARE(record("Walker")->associatedDevice(), nullptr);
        // The click is what fills the host type list, so it must come before the list is read.
        // Without a configuration the list is empty, and no notice is raised.
        emit window.view()->clicked(indexOf(window, record("Walker"), DeviceModel::HostTypeColumn));
        QCOMPARE(window.view()->findChild<ListDelegate *>("hostTypeDelegate")->items(), QStringList());
        QCOMPARE(m_notices, QStringList());
    }
};

SV_PAGE_TEST_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
