#include "agentrunner.h"
#include "launcherwindow.h"
#include "standindaskel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using svagent::Adapter;
using svagent::MainWindow;
using svagent::Runner;

// Test data columns need types known to Qt's meta-object system; declaring the element type covers
// QList<Adapter> too.
Q_DECLARE_METATYPE(svagent::Adapter)

static const char notRunning[] = "Daskel is not running.";
static const char tooManyRestarts[] = "Failed to start Daskel, too many restarts.";

// The launcher window on a runner with a stand-in daskel: its status texts and icons,
// its restart policy, its inputs and the address list.
class TestLauncherWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The order of these members matters: the window holds a plain pointer to the runner, and the
    // runner's program lies in m_dir. Members are destroyed from the last to the first, so each
    // goes before what it uses.
    std::unique_ptr<StandInDaskel> m_daskel;
    std::unique_ptr<Runner> m_runner;
    std::unique_ptr<MainWindow> m_window;
    // Read afresh whenever the window asks for the adapters.
    QList<Adapter> m_adapters;
    // What the status showed when the runner emitted a signal, read before the
    // window handles it: "<signal>: <icon> <text>".
    QStringList m_seen;

    static QList<Adapter> oneAdapter()
    {
        Adapter loopback{true, {QHostAddress("127.0.0.1"), QHostAddress("::1")}};
        Adapter wired{true, {QHostAddress("192.168.10.21"), QHostAddress("fe80::1")}};
        return {loopback, wired};
    }

    // Finds a widget by its object name. A missing name ends the whole test program through
    // qFatal(), so callers can use the result without a null check.
    template<typename T> T *child(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }

    QString statusText() const { return child<QLabel>("statusText")->text(); }

    QString statusIcon() const
    {
        // A label keeps the picture but not its resource name, so the icon is recognised by
        // comparing images. The null check matters because an empty label would equal an icon that
        // failed to load.
        const QPixmap shown = child<QLabel>("statusIcon")->pixmap(Qt::ReturnByValue);
        for (const char *name : {":/gray_circle12.png", ":/green_circle12.png", ":/red_circle12.png"}) {
            if (!shown.isNull() && shown.toImage() == QPixmap(QLatin1String(name)).toImage())
                return QLatin1String(name);
        }
        return QStringLiteral("other");
    }

    QString status() const { return statusIcon() + " " + statusText(); }

    // Start and Stop enabled, then the inputs enabled.
    QString controls() const
    {
        // One digit per widget in the order of the list, so "01000001" means Start off, Stop on,
        // five inputs locked and Hot Spot Mode free. Being enabled does not depend on being
        // visible, so the server fields count even while their group is hidden.
        QString text;
        for (const char *name : {"startButton", "stopButton", "descriptionEdit", "portEdit", "serverAddressEdit",
                                 "serverPortEdit", "startRepoServerCheckBox", "hotSpotModeCheckBox"})
            text += m_window->findChild<QWidget *>(QLatin1String(name))->isEnabled() ? "1" : "0";
        return text;
    }

    // The notes are connected before the window is created. Qt calls receivers in the order of
    // connection, so a note reads the status before the window reacts to the same signal; creating
    // the window earlier would change what m_seen holds.
    void makeWindow(const QString &serverAddress = QString())
    {
        m_runner = std::make_unique<Runner>();
        m_runner->setProgramFolder(m_dir->path());
        m_runner->setRepoServerAddr(serverAddress);
        for (const char *name : {"started", "stopped", "finished"}) {
            // Copied into the lambda, which outlives the loop, and compared by content below
            // rather than by pointer.
            const QByteArray signalName = name;
            auto note = [this, signalName] { m_seen << signalName + ": " + status(); };
            if (signalName == "started")
                connect(m_runner.get(), &Runner::started, this, note);
            else if (signalName == "stopped")
                connect(m_runner.get(), &Runner::stopped, this, note);
            else
                connect(m_runner.get(), &Runner::finished, this, note);
        }
        connect(m_runner.get(), &Runner::error, this, [this] { m_seen << "error: " + status(); });
        // Passed as a function and not as a list, which lets the window ask again later.
        m_window = std::make_unique<MainWindow>(m_runner.get(), nullptr, [this] { return m_adapters; });
        m_window->show();
    }

    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // A click on the box itself, at the left of the check box.
    void tick(const char *box)
    {
        // The middle of a wide check box can lie beyond its text, where a click does nothing.
        QCheckBox *checkBox = child<QCheckBox>(box);
        QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(6, checkBox->height() / 2));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_daskel = std::make_unique<StandInDaskel>(m_dir->path());
        m_adapters = oneAdapter();
        m_seen.clear();
    }

    void cleanup()
    {
        // Taking down the window and the runner may emit signals, and the notes would then read
        // the status through a window that is already gone.
        if (m_runner)
            disconnect(m_runner.get(), nullptr, this, nullptr);
        m_window.reset();
        m_runner.reset();
        m_daskel.reset();
        m_dir.reset();
        // Otherwise values stored by one test could turn up in the runner of the next.
        QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "sv-agent").fileName());
    }

    void opensWithTheRunnersSettingsAndHotSpotModeOff()
    {
        // Set up by hand because the runner needs its values before the window is created and
        // fills its fields from them.
        m_runner = std::make_unique<Runner>();
        m_runner->setDescription("lab Daskel");
        m_runner->setPort("19100");
        m_runner->setRepoServerAddr("10.0.0.9");
        m_runner->setRepoServerPort("18200");
        m_runner->setHotSpotMode(true);
        m_window = std::make_unique<MainWindow>(m_runner.get(), nullptr, [this] { return m_adapters; });
        m_window->show();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Sitrova Daskel"));
        QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), QStringLiteral("lab Daskel"));
        QCOMPARE(child<QLineEdit>("portEdit")->text(), QStringLiteral("19100"));
        QCOMPARE(child<QLineEdit>("serverAddressEdit")->text(), QStringLiteral("10.0.0.9"));
        QCOMPARE(child<QLineEdit>("serverPortEdit")->text(), QStringLiteral("18200"));
        // The box opens unticked although the runner was set to true above.
        QVERIFY(!child<QCheckBox>("hotSpotModeCheckBox")->isChecked());
        QVERIFY(!child<QGroupBox>("serverGroup")->isVisible());
        QCOMPARE(status(), QStringLiteral(":/gray_circle12.png Daskel is not running."));
        QCOMPARE(child<QLabel>("hostNameLabel")->text(), QHostInfo::localHostName());
        QCOMPARE(child<QLabel>("addressLabel")->text(), QStringLiteral("192.168.10.21"));

        tick("hotSpotModeCheckBox");
        QVERIFY(child<QGroupBox>("serverGroup")->isVisible());
        tick("hotSpotModeCheckBox");
        QVERIFY(!child<QGroupBox>("serverGroup")->isVisible());
    }

    void startRunAndStop()
    {
        makeWindow("10.0.0.9");
        click("startButton");
        QCOMPARE(statusText(), QStringLiteral("Daskel is starting ..."));
        QCOMPARE(controls(), QStringLiteral("00000001")); // inputs locked, Hot Spot Mode never
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running."));
        // The note holds the old icon and text; the window turns green when it handles the signal.
        QCOMPARE(m_seen, QStringList{"started: :/gray_circle12.png Daskel is starting ..."});
        QCOMPARE(statusIcon(), QStringLiteral(":/green_circle12.png"));
        QCOMPARE(controls(), QStringLiteral("01000001"));

        m_seen.clear();
        // The click returns after the stop is complete, so the signals, the status and the
        // sign-off are compared without waiting. The sign-off run happens because a server address
        // is set, even with Hot Spot Mode unticked.
        click("stopButton");
        // The kill reports a crash, then the stop; the sign-off run follows.
        QCOMPARE(m_seen, (QStringList{"error: :/green_circle12.png Daskel is stopping ...",
                                      "stopped: :/red_circle12.png Daskel crashed some time after starting "
                                      "successfully."}));
        // The red crash text is there just in passing; a wanted stop ends in gray.
        QCOMPARE(status(), QStringLiteral(":/gray_circle12.png Daskel is not running."));
        QCOMPARE(controls(), QStringLiteral("10111111"));
        QCOMPARE(m_daskel->signOffs().size(), 1);
    }

    void stopBeforeAnyStart()
    {
        makeWindow("10.0.0.9");
        click("stopButton");
        // With no process to kill there is no error signal, yet "stopped" still comes and brings
        // the window back to its idle state.
        QCOMPARE(m_seen, QStringList{"stopped: :/gray_circle12.png Daskel is stopping ..."});
        QCOMPARE(status(), QStringLiteral(":/gray_circle12.png Daskel is not running."));
        QCOMPARE(controls(), QStringLiteral("10111111"));
        // Leaves time for an unwanted run to leave its record.
        QTest::qWait(100);
        QVERIFY(m_daskel->runs().isEmpty()); // no sign-off run
    }

    void aFailedStartIsShownInRedAndNotRepeated()
    {
        makeWindow();
        // With the program gone the start fails within the click, so the status is compared at
        // once.
        QFile::remove(m_dir->filePath("daskel"));
        click("startButton");
        QCOMPARE(status(), QStringLiteral(":/red_circle12.png Unable to locate Daskel."));
        // Unlike after a normal stop, where the pattern is "10111111", the Stop button stays
        // enabled here.
        QCOMPARE(controls(), QStringLiteral("11111111"));
        QTest::qWait(200);
        QCOMPARE(statusText(), QStringLiteral("Unable to locate Daskel."));
    }

    void aCrashIsFollowedByARestart()
    {
        // The first run crashes and the second one stays up.
        m_daskel->setPlan({StandInDaskel::Crash, StandInDaskel::Stay});
        makeWindow();
        click("startButton");
        // The number counts starts and not repeats: the first start is 1, so the first restart
        // already reads 2 of 10.
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running (2 of 10 restarts)."));
        QCOMPARE(statusIcon(), QStringLiteral(":/green_circle12.png"));
        QCOMPARE(m_seen, (QStringList{"started: :/gray_circle12.png Daskel is starting ...",
                                      "error: :/green_circle12.png Daskel is running.",
                                      "finished: :/red_circle12.png Daskel crashed some time after starting "
                                      "successfully.",
                                      "started: :/gray_circle12.png Daskel is restarting ..."}));
        QCOMPARE(controls(), QStringLiteral("01000001"));
        QVERIFY(m_daskel->waitForRuns(2));
        QCOMPARE(m_daskel->starts().size(), 2);

        // Stop and Start count from the beginning again.
        click("stopButton");
        QCOMPARE(statusText(), QString(notRunning));
        click("startButton");
        // The text without a count shows that this start is number 1 again.
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running."));
    }

    void tenUnexpectedExitsEndTheRestarts()
    {
        // One entry serves for all ten runs.
        m_daskel->setPlan({StandInDaskel::Exit});
        makeWindow();
        click("startButton");
        // Ten runs in a row can outlast the default limit of five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QString(tooManyRestarts), 20000);
        QCOMPARE(statusIcon(), QStringLiteral(":/red_circle12.png"));
        QCOMPARE(controls(), QStringLiteral("11111111"));
        // The ten include the first start, so there are nine restarts.
        QCOMPARE(m_seen.filter(QRegularExpression("^started")).size(), 10);
        QVERIFY(m_seen.contains("started: :/gray_circle12.png Daskel is restarting ..."));
        QVERIFY(m_daskel->waitForRuns(10));
        // An eleventh start would show up within this wait.
        QTest::qWait(500);
        QCOMPARE(m_daskel->starts().size(), 10);
        QCOMPARE(statusText(), QString(tooManyRestarts));

        // A new start is the engineer's: it counts from 1 again.
        m_daskel->setPlan({StandInDaskel::Stay});
        click("startButton");
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running."));
    }

    void startTakesTheFields()
    {
        makeWindow();
        child<QLineEdit>("descriptionEdit")->setText("bench pc");
        child<QLineEdit>("portEdit")->setText("19300");
        // Without Hot Spot Mode the server address would not be passed on as "-z".
        tick("hotSpotModeCheckBox");
        child<QLineEdit>("serverAddressEdit")->setText("10.0.0.7");
        child<QLineEdit>("serverPortEdit")->setText("18400");
        click("startButton");
        QVERIFY(m_daskel->waitForRuns(1));
        QStringList arguments = m_daskel->starts().at(0).arguments;
        // Drops the value behind "-L" and keeps the flag, so the comparison does not depend on
        // that value.
        arguments.removeAt(arguments.indexOf("-L") + 1);
        QCOMPARE(arguments, (QStringList{"-n", "bench pc", "-a", "19300", "-L", "-z", "10.0.0.7:18400"}));
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running."));
        click("stopButton");

        // An empty port keeps the previous one; the relay server role clears the server.
        child<QLineEdit>("portEdit")->clear();
        tick("startRepoServerCheckBox");
        QCOMPARE(child<QLineEdit>("serverAddressEdit")->text(), QString());
        QCOMPARE(child<QLineEdit>("serverPortEdit")->text(), QString());
        QVERIFY(!child<QLineEdit>("serverAddressEdit")->isEnabled());
        QVERIFY(!child<QLineEdit>("serverPortEdit")->isEnabled());
        click("startButton");
        QVERIFY(m_daskel->waitForRuns(3)); // start, sign-off, start
        // runs() and waitForRuns() count sign-offs too, but starts() does not, so index 1 is the
        // second start although it is the third run.
        arguments = m_daskel->starts().at(1).arguments;
        arguments.removeAt(arguments.indexOf("-L") + 1);
        // The relay server role gives "-y" in place of "-z", and the port is still 19300 although
        // its field was cleared.
        QCOMPARE(arguments, (QStringList{"-n", "bench pc", "-a", "19300", "-L", "-y"}));
        QTRY_COMPARE(statusText(), QStringLiteral("Daskel is running."));
        click("stopButton");
        // Still a relay server: the server fields stay locked when the inputs open.
        QCOMPARE(controls(), QStringLiteral("10110011"));
        tick("startRepoServerCheckBox");
        QCOMPARE(controls(), QStringLiteral("10111111"));
        // Unticking unlocks the server fields but does not bring the old address back.
        QCOMPARE(child<QLineEdit>("serverAddressEdit")->text(), QString());
    }

    void addressList_data()
    {
        QTest::addColumn<QList<Adapter>>("adapters");
        QTest::addColumn<QString>("expected");
        // Expected whenever more than one address is listed.
        const QString warning = "<br><br><b><font color='#FF0000'>WARNING:</font></b><br>Sitrova Daskel should only "
                                "have one active interface.<br>Disconnect the interface(s) you do not need.<br>When "
                                "you are done, there should only be one (1) IP address listed.<br>";
        const Adapter loopback{true, {QHostAddress("127.0.0.1"), QHostAddress("::1")}};
        QTest::newRow("loopback only") << QList<Adapter>{loopback} << "";
        QTest::newRow("one adapter") << oneAdapter() << "192.168.10.21";
        QTest::newRow("two adapters")
            << QList<Adapter>{loopback, {true, {QHostAddress("192.168.10.21")}}, {true, {QHostAddress("10.4.0.3")}}}
            << "192.168.10.21<br>10.4.0.3" + warning;
        // Addresses are counted, not adapters, so a single adapter with two of them brings the
        // warning too.
        QTest::newRow("two addresses on one adapter")
            << QList<Adapter>{{true, {QHostAddress("192.168.10.21"), QHostAddress("192.168.10.22")}}}
            << "192.168.10.21<br>192.168.10.22" + warning;
        // An adapter that is down adds nothing, so no warning appears.
        QTest::newRow("adapter down") << QList<Adapter>{{false, {QHostAddress("10.4.0.3")}}, oneAdapter().at(1)}
                                      << "192.168.10.21";
        // IPv6 addresses are not listed, which leaves the text empty here.
        QTest::newRow("IPv6 only") << QList<Adapter>{{true, {QHostAddress("2001:db8::5")}}} << "";
    }
    void addressList()
    {
        QFETCH(QList<Adapter>, adapters);
        QFETCH(QString, expected);
        QCOMPARE(svagent::addressListText(adapters), expected);
    }

    void theAddressListFollowsAdapterChanges()
    {
        makeWindow();
        QCOMPARE(child<QLabel>("addressLabel")->text(), QStringLiteral("192.168.10.21"));
        QTimer *timer = m_window->findChild<QTimer *>("networkTimer");
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        // The real interval and the repeating mode are checked before the test shortens the wait.
        QCOMPARE(timer->interval(), 10000);
        QVERIFY(!timer->isSingleShot());
        m_adapters.append(Adapter{true, {QHostAddress("10.4.0.3")}});
        // Changing the interval of an active timer restarts it, so the next look at the adapters
        // comes after 50 ms.
        timer->setInterval(50); // the wait of 10 s, shortened
        QTRY_VERIFY(child<QLabel>("addressLabel")->text().startsWith("192.168.10.21<br>10.4.0.3<br><br>"));
        // With just the loopback adapter left, both addresses and the warning must disappear.
        m_adapters = {Adapter{true, {QHostAddress("127.0.0.1")}}};
        QTRY_COMPARE(child<QLabel>("addressLabel")->text(), QString());
    }
};

QTEST_MAIN(TestLauncherWindow)
#include "tst_launcherwindow.moc"
