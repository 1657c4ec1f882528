// The real radio back end's NetworkManager side against NetworkManager mocked on a private
// bus (python3-dbusmock's NetworkManager template): saved WiFi connections as profiles, the
// device state, and connects that succeed, are narrowed to a BSSID, fail, are refused and
// get no answer in time.
#include "linuxwlan/linux_backend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const DEVICE = "/org/freedesktop/NetworkManager/Devices/wifi0";
const QString NM_PATH = "/org/freedesktop/NetworkManager";
const QString MOCK = "org.freedesktop.DBus.Mock";
constexpr int NM_TIMEOUT_MS = 400;

Bssid mac(const char *hex)
{
    Bssid b{};
    QByteArray bytes = QByteArray::fromHex(hex);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
}

} // namespace

class TestDaskelNmConnect : public QObject
{
    Q_OBJECT

    // The bus sockets live under /tmp: a test home deep in a build tree can pass the
    // 107 bytes a socket path may hold.
    QTemporaryDir dir{"/tmp/nmbus-XXXXXX"};
    QProcess bus;
    QProcess mock;
    QString logPath;

    // One call to the mock's control interface (or NetworkManager's) on the private bus.
    bool send(const QString &path, const QString &method, const QStringList &args)
    {
        QProcess p;
        p.start("dbus-send", QStringList{"--system", "--print-reply", "--dest=org.freedesktop.NetworkManager", path,
                                         method} + args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    bool setDeviceState(uint state)
    {
        return send(DEVICE, "org.freedesktop.DBus.Properties.Set",
                    {"string:org.freedesktop.NetworkManager.Device", "string:State", QString("variant:uint32:%1").arg(state)});
    }

    // Replaces NetworkManager's ActivateConnection by this Python code.
    bool activationDoes(const QString &code)
    {
        return send(NM_PATH, MOCK + ".AddMethod",
                    {"string:org.freedesktop.NetworkManager", "string:ActivateConnection", "string:ooo", "string:o",
                     "string:" + code});
    }

    QString log() const
    {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString socket = dir.filePath("system_bus");
        QFile config(dir.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QString("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>system</type><listen>unix:path=%1</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                             "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                             "</policy></busconfig>\n")
                         .arg(socket)
                         .toUtf8());
        config.close();
        bus.start("dbus-daemon", {"--nofork", "--nopidfile", "--config-file=" + config.fileName()});
        QVERIFY2(bus.waitForStarted(), "dbus-daemon is needed (Debian package dbus-daemon)");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).toUtf8());
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QTest::qWait(50);

        logPath = dir.filePath("mock.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        mock.setProcessEnvironment(env);
        mock.start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "networkmanager", "-l", logPath});
        QVERIFY2(mock.waitForStarted(), "python3-dbusmock is needed");
        NmClient probe(NM_TIMEOUT_MS);
        for (int i = 0; i < 200 && probe.available() != NmResult::Ok; ++i)
            QTest::qWait(50);
        QVERIFY2(probe.available() == NmResult::Ok, qPrintable(QString::fromStdString(probe.lastError()) + " " + mock.readAllStandardError()));

        QVERIFY(send(NM_PATH, MOCK + ".AddWiFiDevice", {"string:wifi0", "string:wlmock0", "int32:30"}));
        QVERIFY(send(NM_PATH, MOCK + ".AddAccessPoint",
                     {QString("string:") + DEVICE, "string:ap1", "string:lab", "string:00:11:22:33:44:01", "uint32:2",
                      "uint32:2412", "uint32:54000", "byte:80", "uint32:256"}));
        QVERIFY(send(NM_PATH, MOCK + ".AddAccessPoint",
                     {QString("string:") + DEVICE, "string:ap2", "string:lab", "string:00:11:22:33:44:02", "uint32:2",
                      "uint32:5180", "uint32:54000", "byte:60", "uint32:256"}));
        QVERIFY(send(NM_PATH, MOCK + ".AddAccessPoint",
                     {QString("string:") + DEVICE, "string:ap3", "string:guest", "string:00:11:22:33:44:03",
                      "uint32:2", "uint32:2437", "uint32:54000", "byte:40", "uint32:0"}));
        QVERIFY(send(NM_PATH, MOCK + ".AddWiFiConnection",
                     {QString("string:") + DEVICE, "string:labconn", "string:lab", "string:wpa-psk"}));
    }

    void cleanupTestCase()
    {
        mock.terminate();
        mock.waitForFinished(5000);
        bus.terminate();
        bus.waitForFinished(5000);
    }

    // The saved WiFi connections are the profiles; each network of the air gets the profile
    // saved for its SSID.
    void profilesAreSavedConnections()
    {
        NmClient nm(NM_TIMEOUT_MS);
        QCOMPARE(int(nm.available()), int(NmResult::Ok));
        std::vector<NmProfile> profiles;
        QCOMPARE(int(nm.wifiProfiles(profiles)), int(NmResult::Ok));
        QCOMPARE(int(profiles.size()), 1);
        QCOMPARE(QString::fromStdString(profiles[0].id), QString("lab"));
        QCOMPARE(QString::fromStdString(profiles[0].ssid), QString("lab"));

        NlBss lab1, lab2, guest;
        lab1.ssid = lab2.ssid = "lab";
        lab1.cipher = WlanCipher::Ccmp;
        guest.ssid = "guest";
        std::vector<WlanAvailableNetwork> networks = available_networks({lab1, lab2, guest}, profiles);
        QCOMPARE(int(networks.size()), 2);
        QCOMPARE(QString::fromStdString(networks[0].profile), QString("lab"));
        QVERIFY(networks[0].security_enabled);
        QVERIFY(networks[1].profile.empty());
        QVERIFY(!networks[1].security_enabled);
    }

    void deviceStateIsNetworkManagers_data()
    {
        QTest::addColumn<uint>("nm");
        QTest::addColumn<int>("state");
        QTest::newRow("unavailable") << 20u << int(WlanIfState::NotReady);
        QTest::newRow("disconnected") << 30u << int(WlanIfState::Disconnected);
        QTest::newRow("config") << 50u << int(WlanIfState::Associating);
        QTest::newRow("need auth") << 60u << int(WlanIfState::Authenticating);
        QTest::newRow("ip config") << 70u << int(WlanIfState::Connected);
        QTest::newRow("activated") << 100u << int(WlanIfState::Connected);
        QTest::newRow("deactivating") << 110u << int(WlanIfState::Disconnecting);
        QTest::newRow("failed") << 120u << int(WlanIfState::Disconnected);
    }

    void deviceStateIsNetworkManagers()
    {
        QFETCH(uint, nm);
        QFETCH(int, state);
        QVERIFY(setDeviceState(nm));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        WlanIfState s = WlanIfState::NotReady;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_OK));
        QCOMPARE(int(s), state);
    }

    // An unmanaged device, or one NetworkManager does not know, is left to the kernel, which
    // has no such radio here.
    void unknownDeviceIsGone()
    {
        QVERIFY(setDeviceState(10));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(backend.queryState("wlgone9", s), int(WLAN_ERR_NOT_FOUND));
        QVERIFY(setDeviceState(30));
    }

    void connectSucceeds()
    {
        QVERIFY(setDeviceState(30));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_OK));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_OK));
        QCOMPARE(int(s), int(WlanIfState::Connected));
        QVERIFY(log().contains("ActivateConnection \"/org/freedesktop/NetworkManager/Settings/labconn\" "
                               "\"/org/freedesktop/NetworkManager/Devices/wifi0\" \"/\""));
    }

    // Narrowed to the strongest listed access point the device sees; none seen: no activation.
    void connectNarrowedToBssid()
    {
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {mac("001122334402"), mac("001122334401")}), int(WLAN_OK));
        QVERIFY2(log().contains("\"/org/freedesktop/NetworkManager/AccessPoint/ap1\""), qPrintable(log()));
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {mac("001122334402")}), int(WLAN_OK));
        QVERIFY(log().contains("\"/org/freedesktop/NetworkManager/AccessPoint/ap2\""));

        const int calls = log().count("ActivateConnection");
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {mac("00112233449f")}), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(log().count("ActivateConnection"), calls);
    }

    // Without a saved connection for the profile nothing is activated.
    void connectWithoutProfileFails()
    {
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        const int calls = log().count("ActivateConnection");
        QCOMPARE(backend.connect("wlmock0", "", "guest", {}), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(backend.connect("wlmock0", "guest", "guest", {}), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(backend.connect("wlnone0", "lab", "lab", {}), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(log().count("ActivateConnection"), calls);
    }

    // The activation is taken, then fails: the connect was handed over, the device ends
    // disconnected.
    void connectFails()
    {
        QVERIFY(setDeviceState(30));
        QVERIFY(activationDoes("get_object(args[1]).Set('org.freedesktop.NetworkManager.Device', 'State', "
                               "dbus.UInt32(120)); ret = dbus.ObjectPath('/org/freedesktop/NetworkManager/"
                               "ActiveConnection/9')"));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_OK));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_OK));
        QCOMPARE(int(s), int(WlanIfState::Disconnected));
    }

    void connectRefused_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("result");
        QTest::newRow("no rights") << "org.freedesktop.NetworkManager.PermissionDenied" << int(WLAN_ERR_ACCESS_DENIED);
        QTest::newRow("unknown connection") << "org.freedesktop.NetworkManager.UnknownConnection"
                                            << int(WLAN_ERR_NOT_FOUND);
        QTest::newRow("other") << "org.freedesktop.NetworkManager.ConnectionNotAvailable" << int(WLAN_ERR_GEN_FAILURE);
    }

    void connectRefused()
    {
        QFETCH(QString, error);
        QFETCH(int, result);
        QVERIFY(activationDoes(QString("raise dbus.exceptions.DBusException('refused', name='%1')").arg(error)));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), result);
    }

    // Taken, but the device never gets past its configuration: the agent sees it associating
    // (and its connect time-out decides).
    void connectStaysAssociating()
    {
        QVERIFY(setDeviceState(30));
        QVERIFY(activationDoes("get_object(args[1]).Set('org.freedesktop.NetworkManager.Device', 'State', "
                               "dbus.UInt32(50)); ret = dbus.ObjectPath('/org/freedesktop/NetworkManager/"
                               "ActiveConnection/9')"));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_OK));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_OK));
        QCOMPARE(int(s), int(WlanIfState::Associating));
    }

    // Without a system bus, or with one that never answers, a connect fails within the
    // client's time-out and the kernel alone is asked afterwards.
    void connectWithoutBus_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("no bus") << false;
        QTest::newRow("a bus that never answers") << true;
    }

    void connectWithoutBus()
    {
        QFETCH(bool, silent);
        const QString path = dir.filePath(silent ? "silent_bus" : "absent_bus");
        QLocalServer server;
        if (silent)
            QVERIFY(server.listen(path));
        const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + path).toUtf8());
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QElapsedTimer t;
        t.start();
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_ERR_INVALID_HANDLE));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_ERR_INVALID_HANDLE));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
        QVERIFY2(t.elapsed() < NM_TIMEOUT_MS + 1500, qPrintable(QString::number(t.elapsed())));
    }

    // NetworkManager takes the call and never answers in time: the connect fails after the
    // client's time-out, and the back end leaves NetworkManager alone for a while rather than
    // wait again on each call.
    void connectTimesOut()
    {
        QVERIFY(activationDoes("time.sleep(10); ret = dbus.ObjectPath('/')"));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QElapsedTimer t;
        t.start();
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_ERR_GEN_FAILURE));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        t.restart();
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_ERR_INVALID_HANDLE));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_ERR_NOT_FOUND));
        // Either call waiting on NetworkManager again would take its whole time-out.
        QVERIFY2(t.elapsed() < NM_TIMEOUT_MS, qPrintable(QString::number(t.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestDaskelNmConnect)
#include "tst_daskel_nm_connect.moc"
