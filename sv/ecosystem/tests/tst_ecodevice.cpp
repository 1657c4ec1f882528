/*
 * Drives EcoDevice through attaching, detaching and failing against a ConsoleEmulator in the same
 * thread. Three records show the outcome: the states and errors that reach the RecordingBridge,
 * the lines the console received, and the trace output caught by a message handler. Each test gets
 * a new console, bridge and empty trace list from init(). Since device and console share one event
 * loop, whatever is checked directly after a call happened synchronously, while network effects
 * need the QTRY macros or a wait.
 */
#include "ecodevice.h"
#include "tlxprotocol.h"
#include "tlxresponse.h"

#include "base/notice.h"

#include "support/consoleemulator.h"

#include "recordingbridge.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

static QStringList traces;
static QtMessageHandler previousHandler = nullptr;

// Keeps a copy of each message and passes it on, so the test log stays complete.
static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    traces << text;
    previousHandler(type, context, text);
}

// Looks for one line that holds both the device's name and the text. The name is matched with its
// quotes and a space, as QDebug prints a string, so "eco:device1" does not match a line of
// "eco:device12".
static bool traced(const EcoDevice &device, const QString &text)
{
    const QString start = QStringLiteral("\"%1\" ").arg(device.objectName());
    for (const QString &line : qAsConst(traces))
        if (line.contains(start) && line.contains(text))
            return true;
    return false;
}

using States = QList<DeviceStates::State>;

// Ecosystem sessions against a console emulator on loopback, mirrored to a
// recording bridge.
class TestEcoDevice : public QObject
{
    Q_OBJECT

    ConsoleEmulator *m_console = nullptr;
    RecordingBridge *m_bridge = nullptr;

    EcoDevice *newDevice(const QString &address = QStringLiteral("127.0.0.1"))
    {
        // Being a child of the test object is what lets cleanup() find the device, even when a
        // failed check leaves the test early.
        auto *device = new EcoDevice(this);
        // Short limits let the failure tests reach their time-outs well within the time the QTRY
        // macros allow.
        device->setTimeouts(1500, 1500);
        device->setAlias(QStringLiteral("eco box"));
        device->setAddress(address);
        // The emulator listens on a free port chosen by the system, so the service has to be read
        // from it for each test.
        device->setService(QString::number(m_console->port()));
        device->setProfile(QStringLiteral("Generic"));
        device->setBridge(m_bridge);
        return device;
    }

    // Attaches and waits for Reserved.
    EcoDevice *reservedDevice()
    {
        EcoDevice *device = newDevice();
        device->attach();
        if (!QTest::qWaitFor([device] { return device->isReserved(); }, 5000))
            return nullptr;
        return device;
    }

private slots:
    void initTestCase()
    {
        // The previous handler is stored here because collect() calls it for each message;
        // cleanupTestCase() puts it back.
        previousHandler = qInstallMessageHandler(collect);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
    }

    void init()
    {
        // Otherwise a message of an earlier test could satisfy traced().
        traces.clear();
        m_console = new ConsoleEmulator(this);
        QVERIFY(m_console->listen());
        m_bridge = new RecordingBridge;
    }

    void cleanup()
    {
        // The devices go first, while the console and the bridge they are connected to still
        // exist.
        qDeleteAll(findChildren<EcoDevice *>());
        delete m_console;
        delete m_bridge;
    }

    // Qt Test runs the slots in the order of their declaration, so this is the first device the
    // process creates, and its name ends in 1. A test that creates a device must not be placed
    // before it.
    void firstSessionName()
    {
        EcoDevice device;
        QCOMPARE(device.objectName(), QStringLiteral("eco:device1"));
        QCOMPARE(device.role(), DeviceStates::Ecosystem);
        QCOMPARE(device.state(), DeviceStates::Detached);
    }

    // Only the WiFi row expects deviceReady(); all three rows must still reach Reserved.
    void attachReachesReserved_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("readySignals");
        QTest::newRow("WiFi") << "WiFi" << 1;
        QTest::newRow("Ethernet") << "Ethernet" << 0;
        QTest::newRow("Unknown") << "Unknown" << 0;
    }

    void attachReachesReserved()
    {
        QFETCH(QString, type);
        QFETCH(int, readySignals);
        // The emulator puts any other type into its banner as it is, so "Toaster" is a name the
        // device has to report as "Unknown".
        m_console->setDeviceType(type == QLatin1String("Unknown") ? QStringLiteral("Toaster") : type);
        EcoDevice *device = newDevice();
        QSignalSpy ready(device, &EcoDevice::deviceReady);
        QSignalSpy attached(device, &EcoDevice::attached);
        device->attach();
        // The attach has only begun when the call returns; the pending mark lasts until Reserved.
        QVERIFY(device->isPending());
        QTRY_VERIFY_WITH_TIMEOUT(device->isReserved(), 5000);
        QVERIFY(!device->isPending());
        QCOMPARE(device->deviceType(), type);
        // The whole list is compared, so a state that is skipped, repeated or out of order fails
        // the test.
        QCOMPARE(m_bridge->states, (States{DeviceStates::Attaching, DeviceStates::Attached, DeviceStates::Reserving, DeviceStates::Reserved}));
        QCOMPARE(m_bridge->device.data(), device);
        QCOMPARE(attached.count(), 1);
        QCOMPARE(ready.count(), readySignals);
        // A list of one name also shows that the login was done once.
        QCOMPARE(m_console->userNames(), QStringList{QStringLiteral("kestro")});
        QVERIFY(device->protocol());
        QVERIFY(m_bridge->errors.isEmpty());
    }

    void hostNameThroughDns()
    {
        // Covers the path on which the address is a name that must be resolved before connecting,
        // hence the longer limit.
        EcoDevice *device = newDevice(QStringLiteral("localhost"));
        device->attach();
        QTRY_VERIFY_WITH_TIMEOUT(device->isReserved(), 10000);
    }

    void detachLogsOutAndEndsDetached()
    {
        EcoDevice *device = reservedDevice();
        QVERIFY(device);
        // Leaves only the states of the detach in the list.
        m_bridge->states.clear();
        QSignalSpy detaching(device, &EcoDevice::detaching);
        QSignalSpy closed(m_console, &ConsoleEmulator::connectionClosed);
        bool quitBeforeDetaching = false;
        // Notes, at the moment detaching() is emitted, whether the console has received "quit" by
        // then.
        connect(device, &EcoDevice::detaching, this,
                [&] { quitBeforeDetaching = m_console->lines().contains("quit"); });

        // The bridge's request reaches the session through the connection made at attach.
        emit m_bridge->z_detach();
        // These three states are reported before the emit returns. Detached is missing because it
        // needs the event loop.
        QCOMPARE(m_bridge->states, (States{DeviceStates::Releasing, DeviceStates::Attached, DeviceStates::Detaching}));
        QVERIFY(device->isPending());
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), DeviceStates::Detached, 5000);
        QCOMPARE(m_bridge->states.last(), DeviceStates::Detached);
        QCOMPARE(detaching.count(), 1);
        // The signal comes before the logout reaches the console; the next check shows that the
        // logout does arrive.
        QVERIFY(!quitBeforeDetaching);
        QVERIFY(m_console->lines().contains("quit"));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!device->isPending());
    }

    void refusalsWhileReservedOrPending()
    {
        EcoDevice *device = reservedDevice();
        QVERIFY(device);
        // An unchanged count shows that the refused requests reported no state, not even a passing
        // one.
        const int statesBefore = m_bridge->states.size();
        device->attach();
        QVERIFY(traced(*device, QStringLiteral("not detached, ignoring attach")));
        // Nothing is pending here, and a refresh in Reserved still leaves the state and the
        // bridge's list as they were.
        emit m_bridge->z_refresh();
        QCOMPARE(m_bridge->states.size(), statesBefore);
        QCOMPARE(device->state(), DeviceStates::Reserved);

        const QString port = device->service();
        // The address can be set only while detached; the old one must remain and the trace must
        // name the refused one.
        device->setAddress(QStringLiteral("10.9.9.9"));
        QCOMPARE(device->address(), QStringLiteral("127.0.0.1"));
        QVERIFY(traced(*device, QStringLiteral("not detached, address \"10.9.9.9\" not set.")));

        device->detach();
        // No events are processed after the first detach, so it is still pending when the second
        // detach and the refresh are refused.
        device->detach();
        device->refresh();
        QVERIFY(traced(*device, QStringLiteral("pending operation, ignoring detach")));
        QVERIFY(traced(*device, QStringLiteral("pending operation, ignoring refresh")));
        QCOMPARE(device->service(), port);
    }

    // The rows sit on both edges of the range: 65535 is taken, while 0 and 65536 are refused, as
    // is text that is not a number.
    void serviceMustBeAPort_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("taken");
        QTest::newRow("console") << "5000" << true;
        QTest::newRow("highest") << "65535" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("too big") << "65536" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("text") << "telnet" << false;
        QTest::newRow("empty") << "" << false;
    }

    void serviceMustBeAPort()
    {
        QFETCH(QString, service);
        QFETCH(bool, taken);
        EcoDevice device;
        // A valid port is set first, so that a refused value shows as 5001 staying in place.
        device.setService(QStringLiteral("5001"));
        device.setService(service);
        QCOMPARE(device.service(), taken ? service : QStringLiteral("5001"));
        if (!taken)
            QVERIFY(traced(device, QStringLiteral("is not valid.")));
    }

    void associationSetAndCleared()
    {
        EcoDevice device;
        EcoDevice partner;
        device.setAssociatedDevice(&partner);
        QCOMPARE(device.associatedDevice(), &partner);
        // The association is traced by the partner's quoted object name, and clearing it is traced
        // as null.
        QVERIFY(traced(device, QStringLiteral("association = \"%1\"").arg(partner.objectName())));
        device.setAssociatedDevice(nullptr);
        QVERIFY(!device.associatedDevice());
        QVERIFY(traced(device, QStringLiteral("association = null")));
    }

    void failuresEndDetached_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        // The empty error means that the text is not compared. It comes from name resolution and
        // may vary by platform, so only the number of errors is checked.
        QTest::newRow("unknown host") << "unknown host" << "";
        QTest::newRow("nothing listening") << "nothing listening" << "Connection refused";
        QTest::newRow("silent console") << "silent console" << "No reply from host";
        QTest::newRow("rejected user name") << "rejected user name" << "No reply from host";
    }

    // Every failure ends in Detached, and the ones without an error of their own
    // report "No reply from host" once the login limit has passed.
    void failuresEndDetached()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        EcoDevice *device = newDevice();
        if (failure == QLatin1String("unknown host")) {
            // The top-level domain "invalid" is reserved and never resolves.
            device->setAddress(QStringLiteral("no-such-console.invalid"));
        } else if (failure == QLatin1String("nothing listening")) {
            // Borrows a free port and gives it up at the end of this block, so that nothing is
            // listening there when the device connects.
            QTcpServer unused;
            QVERIFY(unused.listen(QHostAddress::LocalHost, 0));
            device->setService(QString::number(unused.serverPort()));
        } else if (failure == QLatin1String("silent console")) {
            m_console->setSilent(true);
        } else {
            m_console->setRejectUserName(true);
        }
        device->attach();
        // The limit leaves room for the login time-out that the silent and the rejecting console
        // run into.
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), DeviceStates::Detached, 10000);
        // Even an attempt that fails early reports Attaching first and Detached last.
        QCOMPARE(m_bridge->states.first(), DeviceStates::Attaching);
        QCOMPARE(m_bridge->states.last(), DeviceStates::Detached);
        QVERIFY(!device->isPending());
        if (failure == QLatin1String("unknown host"))
            QCOMPARE(m_bridge->errors.size(), 1);
        if (!error.isEmpty())
            QCOMPARE(m_bridge->errors, QStringList{error});
        // The console connection is closed, and the session can attach again.
        QTRY_COMPARE_WITH_TIMEOUT(m_console->openConnectionCount(), 0, 3000);
    }

    void consoleClosingDetaches()
    {
        EcoDevice *device = reservedDevice();
        QVERIFY(device);
        m_console->closeAll();
        // The device did not ask for this close and must notice it by itself.
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), DeviceStates::Detached, 5000);
        QCOMPARE(m_bridge->states.last(), DeviceStates::Detached);

        // The same object attaches again, and the count of two shows that it opened a new
        // connection for it.
        device->attach();
        QTRY_VERIFY_WITH_TIMEOUT(device->isReserved(), 5000);
        QCOMPARE(m_console->connectionCount(), 2);
    }

    // An output of more than 1 MiB without a prompt is refused with a warning and dropped
    // up to its prompt; the session stays reserved on the same connection.
    void overlongOutputKeepsTheSession()
    {
        // Installed before the device is used, so that the notice about the overlong output lands
        // in the spy.
        Notifications notifications;
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);
        EcoDevice *device = reservedDevice();
        QVERIFY(device);
        // 2 << 20 is 2097152 bytes, twice the limit of 1048576. The prompt at the end marks where
        // the dropped output stops.
        m_console->writeToAll(QByteArray(2 << 20, 'x') + "\r\nready>");
        const QString text = QStringLiteral("The device sent more than 1048576 bytes without a prompt");
        QTRY_VERIFY_WITH_TIMEOUT(traces.filter(text).size() > 0, 10000);
        QCOMPARE(m_bridge->states.last(), DeviceStates::Reserved);
        // Exactly one notice, although the output arrives in many reads and goes far past the
        // limit.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().value<Notice>().message(),
                 QStringLiteral("Ecosystem traffic device 127.0.0.1:%1: ").arg(m_console->port()) + text);

        // A normal request proves that the client is in step again: leftover output would spoil
        // this reply. The pointer owns the reply object and deletes it at the end of the test.
        QScopedPointer<TlxResponse> next(device->protocol()->send(TlxRequest("list", {"ports"})));
        // The reply needs the event loop, so it cannot arrive before this spy is connected.
        QSignalSpy finished(next.data(), &TlxResponse::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY(next->isOk());
        QVERIFY(device->isReserved());
        QCOMPARE(m_bridge->states.last(), DeviceStates::Reserved);
        // One connection in total rules out that the device recovered by connecting again.
        QCOMPARE(m_console->connectionCount(), 1);
    }

    void consoleThatNeverClosesAfterQuit()
    {
        EcoDevice *device = reservedDevice();
        QVERIFY(device);
        // Set after the login; the emulator now answers "quit" and leaves the connection open.
        m_console->setIgnoreQuit(true);
        device->detach();
        QCOMPARE(device->state(), DeviceStates::Detaching);
        // Detached must be reached although the console never closes.
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), DeviceStates::Detached, 5000);
        // With the emulator holding on, the connection can end only from the device's side.
        QTRY_COMPARE_WITH_TIMEOUT(m_console->openConnectionCount(), 0, 3000);
    }
};

// The sockets and timers need an event loop but no window system, so the tests run on a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestEcoDevice)
#include "tst_ecodevice.moc"
