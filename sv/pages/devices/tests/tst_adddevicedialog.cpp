// The Add Device dialog: the three kinds with their lists, the address text read
// strictly into host and port, the nickname checked against the project in any letter
// case, and nothing emitted unless "OK" passes both checks.
#include "pages/devices/adddevicedialog.h"
#include "testcontroller.h"

#include "app/model.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/devicerecord.h"
#include "document/project.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// The texts of a combo box in their shown order, so that one comparison checks content, order and
// count.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// All tests share one SvModel with a freshly created project, whose devices "Server" and "Mobile
// Agent" the expected lists and the duplicate names rely on. Each test builds its own dialog and
// works it through its widgets' object names.
class TestAddDeviceDialog : public QObject
{
    Q_OBJECT

    SvModel *m_model = nullptr;
    // Messages of all notices since the current test or data row began.
    QStringList m_notices;

    // Ends the whole run when a widget is missing. QVERIFY cannot be used here because it returns
    // without a value.
    template <typename T>
    static T *child(AddDeviceDialog &dialog, const char *name)
    {
        auto *widget = dialog.findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }

    // Finds the button by its text. If there were none, nothing would be clicked and the checks
    // after the call would show it.
    static void pressOk(AddDeviceDialog &dialog)
    {
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Any kind other than "server" and "client" selects the mobile client. A type the list lacks
    // gives index -1, which leaves the box without a selection.
    static void choose(AddDeviceDialog &dialog, const QString &kind, const QString &type)
    {
        const char *button = kind == "server" ? "stationaryServerButton"
                             : kind == "client" ? "stationaryClientButton"
                                                : "mobileClientButton";
        // The kind goes first, because the types on offer depend on it.
        child<QRadioButton>(dialog, button)->click();
        auto *types = child<QComboBox>(dialog, "typeComboBox");
        types->setCurrentIndex(types->findText(type));
    }

private slots:
    void initTestCase()
    {
        m_model = new SvModel;
        connect(m_model->notifications(), &Notifications::notify, this,
                [this](const Notice &notice) { m_notices << notice.message(); });
        m_model->createProject();
    }

    void cleanupTestCase() { delete m_model; }

    // Runs before each data row as well, so a row sees only its own notices.
    void init() { m_notices.clear(); }

    void theFormStartsAsAStationaryServer()
    {
        AddDeviceDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Agent or Device"));
        QVERIFY(child<QRadioButton>(dialog, "stationaryServerButton")->isChecked());
        QCOMPARE(items(child<QComboBox>(dialog, "typeComboBox")), QStringList({"Agent", "QN4807"}));
        QCOMPARE(child<QLineEdit>(dialog, "nicknameLineEdit")->text(), QStringLiteral("My Agent"));
        QCOMPARE(child<QLineEdit>(dialog, "addressLineEdit")->text(), QStringLiteral("127.0.0.1"));
        // A stationary server has neither a host type nor a server of its own, so both boxes and
        // their labels are disabled.
        QVERIFY(!child<QComboBox>(dialog, "hostTypeComboBox")->isEnabled());
        QVERIFY(!child<QComboBox>(dialog, "fixedEndpointComboBox")->isEnabled());
        QVERIFY(!child<QLabel>(dialog, "hostTypeLabel")->isEnabled());
        QVERIFY(!child<QLabel>(dialog, "fixedAgentEndpointLabel")->isEnabled());

        // Kind, nickname and address are all changed first, so that reset() has something to undo
        // in each.
        choose(dialog, "mobile", "Agent");
        child<QLineEdit>(dialog, "nicknameLineEdit")->setText("typed");
        child<QLineEdit>(dialog, "addressLineEdit")->setText("10.0.0.1");
        dialog.reset();
        QVERIFY(child<QRadioButton>(dialog, "stationaryServerButton")->isChecked());
        QCOMPARE(child<QLineEdit>(dialog, "nicknameLineEdit")->text(), QStringLiteral("My Agent"));
        QCOMPARE(child<QLineEdit>(dialog, "addressLineEdit")->text(), QString());
        QCOMPARE(items(child<QComboBox>(dialog, "typeComboBox")), QStringList({"Agent", "QN4807"}));
        QVERIFY(!child<QComboBox>(dialog, "hostTypeComboBox")->isEnabled());
    }

    void eachKindOffersItsLists()
    {
        AddDeviceDialog dialog;
        // The stationary client has a fixed host type list, whereas the mobile client below offers
        // the list of the project's configuration.
        choose(dialog, "client", "QT4807");
        QCOMPARE(items(child<QComboBox>(dialog, "typeComboBox")), QStringList({"QT4807"}));
        QCOMPARE(items(child<QComboBox>(dialog, "hostTypeComboBox")), QStringList({"Generic"}));
        // No stationary server reports the ecosystem capability before it is connected.
        QCOMPARE(items(child<QComboBox>(dialog, "fixedEndpointComboBox")), QStringList());
        // The box is enabled although it is empty: the kind decides this, not the number of
        // servers found.
        QVERIFY(child<QComboBox>(dialog, "fixedEndpointComboBox")->isEnabled());
        QVERIFY(child<QLabel>(dialog, "hostTypeLabel")->isEnabled());

        choose(dialog, "mobile", "Agent");
        QCOMPARE(items(child<QComboBox>(dialog, "typeComboBox")), QStringList({"Agent"}));
        // Read from the configuration rather than spelled out, so the test follows changes to that
        // list.
        QCOMPARE(items(child<QComboBox>(dialog, "hostTypeComboBox")), m_model->project()->firstConfig()->hostTypes());
        QCOMPARE(items(child<QComboBox>(dialog, "fixedEndpointComboBox")),
                 QStringList({"<WiFi scan only>", "Server"}));
    }

    // Each row gives what is entered and the arguments expected from addAgent. The host type and
    // server are never chosen by the test, so the expected values are those the dialog preselects.
    void acceptedEntriesLeaveAsOneSignal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("emitted"); // type, address, port, host type, server

        QTest::newRow("agent server with port") << "server" << "Agent" << "10.0.0.5:7000"
                                                << QStringList{"Stationary", "10.0.0.5", "7000", "", ""};
        // A server without a port gets 18100.
        QTest::newRow("QN4807 by name") << "server" << "QN4807" << "lab-server.example"
                                        << QStringList{"QN4807", "lab-server.example", "18100", "", ""};
        // The default port depends on the type: a QT4807 gets 5000, and the next row shows that a
        // given port replaces it.
        QTest::newRow("QT4807 console port") << "client" << "QT4807" << "10.0.0.9"
                                             << QStringList{"QT4807", "10.0.0.9", "5000", "Generic", ""};
        QTest::newRow("QT4807 given port") << "client" << "QT4807" << "10.0.0.9:7000"
                                           << QStringList{"QT4807", "10.0.0.9", "7000", "Generic", ""};
        // A port alone is enough for an entry; the address then leaves as an empty string.
        QTest::newRow("mobile, port only") << "mobile" << "Agent" << ":7000"
                                           << QStringList{"Mobile", "", "7000", "Laptop", "<WiFi scan only>"};
        // 65535 is the top of the range, and the host name shows that an underscore is accepted.
        QTest::newRow("highest port") << "mobile" << "Agent" << "host_1:65535"
                                      << QStringList{"Mobile", "host_1", "65535", "Laptop", "<WiFi scan only>"};
        // The port is read as a number and written out again, so 07000 becomes 7000.
        QTest::newRow("leading zeros") << "server" << "Agent" << "10.0.0.5:07000"
                                       << QStringList{"Stationary", "10.0.0.5", "7000", "", ""};
    }
    void acceptedEntriesLeaveAsOneSignal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QStringList, emitted);
        AddDeviceDialog dialog;
        dialog.reset();
        // Shown first, since the closing check that the dialog is hidden would otherwise prove
        // nothing.
        dialog.show();
        choose(dialog, kind, type);
        child<QLineEdit>(dialog, "nicknameLineEdit")->setText("Lab One");
        child<QLineEdit>(dialog, "addressLineEdit")->setText(address);
        QSignalSpy added(&dialog, &AddDeviceDialog::addAgent);
        pressOk(dialog);
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(added.count(), 1);
        // The nickname is argument 1 but has no place in the expected list, so from there on
        // argument n is compared with entry n - 1: the address, argument 2, with entry 1.
        const QList<QVariant> arguments = added.first();
        QCOMPARE(arguments.at(0).toString(), emitted.at(0));
        QCOMPARE(arguments.at(1).toString(), QStringLiteral("Lab One"));
        QCOMPARE(arguments.at(2).toString(), emitted.at(1));
        QCOMPARE(arguments.at(3).toString(), emitted.at(2));
        QCOMPARE(arguments.at(4).toString(), emitted.at(3));
        QCOMPARE(arguments.at(5).toString(), emitted.at(4));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // The address rows use the free nickname "Lab", and the duplicate rows use a valid address, so
    // each row can fail only one of the two checks.
    void refusedEntriesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("notice");

        // A bad port is reported with the whole text as entered, not just the part after the
        // colon.
        const QString portError = QStringLiteral("The port in \"%1\" is not a number from 1 to 65535.");
        QTest::newRow("empty") << "" << "Lab" << "Please enter the address.";
        QTest::newRow("port too high") << "host:99999" << "Lab" << portError.arg("host:99999");
        QTest::newRow("port zero") << "10.0.0.1:0" << "Lab" << portError.arg("10.0.0.1:0");
        QTest::newRow("colon without port") << "10.0.0.1:" << "Lab" << portError.arg("10.0.0.1:");
        QTest::newRow("port with letters") << "10.0.0.1:18a" << "Lab" << portError.arg("10.0.0.1:18a");
        // Recognized as IPv6 instead of being split at a colon, so the notice speaks of the
        // address and not of a bad port.
        QTest::newRow("ipv6") << "fe80::1" << "Lab"
                              << "\"fe80::1\" is an IPv6 address. Please enter an IPv4 address or a host name, "
                                 "optionally followed by a colon and a port.";
        QTest::newRow("ipv6 with port") << "[::1]:18100" << "Lab"
                                        << "\"[::1]:18100\" is an IPv6 address. Please enter an IPv4 address or a "
                                           "host name, optionally followed by a colon and a port.";
        QTest::newRow("blank in name") << "lab host" << "Lab"
                                       << "\"lab host\" is neither a host name nor an IPv4 address.";
        // Four numeric parts with one above 255 are not passed off as a host name either.
        QTest::newRow("no such quad") << "300.1.1.1" << "Lab"
                                      << "\"300.1.1.1\" is neither a host name nor an IPv4 address.";
        // The port is valid and has been split off, so the notice quotes only the host part,
        // "a/b".
        QTest::newRow("slash") << "a/b:18100" << "Lab" << "\"a/b\" is neither a host name nor an IPv4 address.";
        // Clashes with the project's "Mobile Agent", which differs only in letter case.
        QTest::newRow("duplicate name") << "10.0.0.1" << "mobile AGENT"
                                        << "Device name 'mobile AGENT' already used. Please use a different one.";
        // Names are unique across kinds: a mobile client is being added here, and the name belongs
        // to a stationary server.
        QTest::newRow("duplicate of a server") << "10.0.0.1" << "server"
                                               << "Device name 'server' already used. Please use a different one.";
    }
    void refusedEntriesKeepTheDialogOpen()
    {
        QFETCH(QString, address);
        QFETCH(QString, nickname);
        QFETCH(QString, notice);
        AddDeviceDialog dialog;
        dialog.reset();
        dialog.show();
        choose(dialog, "mobile", "Agent");
        child<QLineEdit>(dialog, "nicknameLineEdit")->setText(nickname);
        child<QLineEdit>(dialog, "addressLineEdit")->setText(address);
        QSignalSpy added(&dialog, &AddDeviceDialog::addAgent);
        pressOk(dialog);
        // Comparing the whole list also proves that one refusal raises exactly one notice.
        QCOMPARE(m_notices, QStringList{notice});
        QCOMPARE(added.count(), 0);
        QVERIFY(dialog.isVisible());
        // Both fields must keep what was typed, so that the entry can be corrected instead of
        // typed again.
        QCOMPARE(child<QLineEdit>(dialog, "addressLineEdit")->text(), address);
        QCOMPARE(child<QLineEdit>(dialog, "nicknameLineEdit")->text(), nickname);
    }

    void cancelEmitsNothing()
    {
        AddDeviceDialog dialog;
        dialog.reset();
        // The address is valid, so only the cancelling can keep the signal from being sent.
        child<QLineEdit>(dialog, "addressLineEdit")->setText("10.0.0.1");
        QSignalSpy added(&dialog, &AddDeviceDialog::addAgent);
        // exec() does not return until the dialog is closed, so the answer has to be arranged
        // beforehand.
        answerNextDialog([](QWidget *open) {
            for (QPushButton *button : open->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Cancel"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // The second round closes the window instead of pressing Cancel and must end the same way.
        answerNextDialog([](QWidget *open) { open->close(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(added.count(), 0);
        QCOMPARE(m_notices, QStringList());
    }

    void aProjectWithoutConfigurationOffersNoHostTypes()
    {
        // A bare Project has no configuration to take host types from and no devices, so only the
        // "<WiFi scan only>" entry is left.
        m_model->setProject(new Project);
        AddDeviceDialog dialog;
        dialog.reset();
        choose(dialog, "mobile", "Agent");
        QCOMPARE(items(child<QComboBox>(dialog, "hostTypeComboBox")), QStringList());
        QCOMPARE(items(child<QComboBox>(dialog, "fixedEndpointComboBox")), QStringList({"<WiFi scan only>"}));
        child<QLineEdit>(dialog, "addressLineEdit")->setText("10.0.0.1");
        QSignalSpy added(&dialog, &AddDeviceDialog::addAgent);
        pressOk(dialog);
        // The entry is still accepted without host types; that argument is simply empty.
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().at(4).toString(), QString());
        // Gives the shared model a normal project again, as the other tests expect.
        m_model->createProject();
    }
};

SV_PAGE_TEST_MAIN(TestAddDeviceDialog)
#include "tst_adddevicedialog.moc"
