// The real radio back end's NetworkManager side against NetworkManager mocked on a private
// bus (python3-dbusmock's NetworkManager template, made to answer as NetworkManager's
// interface files say by nm_mock.py): saved WiFi connections as profiles, the device state,
// and connects that succeed, are held to a BSSID, fail, are refused with NetworkManager's
// own errors, and get their answers late or not at all.
#include "linuxwlan/linux_backend.h"
#include "platform.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const DEVICE = "/org/freedesktop/NetworkManager/Devices/wifi0";
const QString LABCONN = "/org/freedesktop/NetworkManager/Settings/labconn";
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

    // What the agent logged since the last look.
    QString agentLog()
    {
        amb_OS_flush_log();
        QFile f(dir.filePath("agent.log"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(agentLogSeen);
        const QString text = QString::fromUtf8(f.readAll());
        agentLogSeen = f.pos();
        return text;
    }
    qint64 agentLogSeen = 0;

    // A property as dbus-send prints it ("" when it cannot be read).
    QString property(const QString &path, const QString &iface, const QString &name)
    {
        QProcess p;
        p.start("dbus-send", {"--system", "--print-reply", "--dest=org.freedesktop.NetworkManager", path,
                              "org.freedesktop.DBus.Properties.Get", "string:" + iface, "string:" + name});
        return p.waitForFinished(10000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    }

    QString activeAccessPoint()
    {
        return property(DEVICE, "org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint");
    }

    // The saved connection the device's activation runs on.
    QString activeSettingsConnection()
    {
        QRegularExpression path("object path \"([^\"]+)\"");
        QString active = path.match(property(DEVICE, "org.freedesktop.NetworkManager.Device", "ActiveConnection"))
                             .captured(1);
        return path.match(property(active, "org.freedesktop.NetworkManager.Connection.Active", "Connection"))
            .captured(1);
    }

    QString settingsOf(const QString &connection)
    {
        QProcess p;
        p.start("dbus-send", {"--system", "--print-reply", "--dest=org.freedesktop.NetworkManager", connection,
                              "org.freedesktop.NetworkManager.Settings.Connection.GetSettings"});
        return p.waitForFinished(10000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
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
        const QString nmMock = QStringLiteral(SV_SOURCE_DIR "/daskel/tests/nm_mock.py");
        mock.start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", nmMock, "-l", logPath});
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
        QVERIFY(send(NM_PATH, MOCK + ".SetSecret",
                     {"string:" + LABCONN, "string:802-11-wireless-security", "string:psk", "string:lab-key"}));
        QCOMPARE(amb_OS_open_log(qPrintable(dir.filePath("agent.log"))), 0);
    }

    void cleanupTestCase()
    {
        amb_OS_close_log();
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

    // A connect to chosen BSSIDs lands on the strongest of them that the device sees, though a
    // stronger access point carries the SSID: the activation's settings hold the BSSID, on a
    // volatile copy of the saved connection with its key. The saved connection is unchanged.
    // None of them seen: no activation.
    void connectHeldToBssid_data()
    {
        QTest::addColumn<QList<QByteArray>>("bssids");
        QTest::addColumn<QString>("landed");
        QTest::newRow("the weaker access point") << QList<QByteArray>{"001122334402"} << "ap2";
        QTest::newRow("the strongest listed") << QList<QByteArray>{"001122334402", "001122334401"} << "ap1";
    }
    void connectHeldToBssid()
    {
        QFETCH(QList<QByteArray>, bssids);
        QFETCH(QString, landed);
        QVERIFY(setDeviceState(30));
        std::vector<Bssid> list;
        for (const QByteArray &b : bssids)
            list.push_back(mac(b.constData()));
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", list), int(WLAN_OK));
        QVERIFY2(activeAccessPoint().contains("/org/freedesktop/NetworkManager/AccessPoint/" + landed + "\""),
                 qPrintable(activeAccessPoint()));
        WlanIfState s;
        QCOMPARE(backend.queryState("wlmock0", s), int(WLAN_OK));
        QCOMPARE(int(s), int(WlanIfState::Connected));  // the key came along

        const QString copy = activeSettingsConnection();
        QVERIFY(!copy.isEmpty() && copy != LABCONN);
        QVERIFY2(property(copy, "org.freedesktop.NetworkManager.Settings.Connection", "Flags").contains("uint32 5"),
                 "unsaved and volatile");
        QVERIFY(settingsOf(copy).contains("\"lab (00:11:22:33:44:0" + landed.right(1) + ")\""));
        QVERIFY(!settingsOf(LABCONN).contains("\"bssid\""));

        const int calls = log().count("AddAndActivateConnection2");
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {mac("00112233449f")}), int(WLAN_ERR_NOT_FOUND));
        QCOMPARE(log().count("AddAndActivateConnection2"), calls);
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

    // NetworkManager's own errors for names it does not know, and a connection that is not
    // available on the device: each refusal is logged with NetworkManager's reason.
    void unknownNamesGetNetworkManagersErrors()
    {
        NmClient nm(NM_TIMEOUT_MS);
        QCOMPARE(int(nm.available()), int(NmResult::Ok));
        std::string device;
        QCOMPARE(int(nm.device("wlnone0", device)), int(NmResult::NotFound));
        QVERIFY2(nm.lastError().find("org.freedesktop.NetworkManager.UnknownDevice: ") == 0, nm.lastError().c_str());
        QCOMPARE(int(nm.device("wlmock0", device)), int(NmResult::Ok));
        QCOMPARE(QString::fromStdString(device), QString(DEVICE));
        QCOMPARE(int(nm.activate("/org/freedesktop/NetworkManager/Settings/gone", DEVICE)), int(NmResult::NotFound));
        QVERIFY2(nm.lastError().find("org.freedesktop.NetworkManager.UnknownConnection: ") == 0,
                 nm.lastError().c_str());

        // A saved connection whose network is not in the air is not available on the device.
        QVERIFY(send(NM_PATH, MOCK + ".AddAccessPoint",
                     {QString("string:") + DEVICE, "string:apfar", "string:far", "string:00:11:22:33:44:0f", "uint32:2",
                      "uint32:2412", "uint32:54000", "byte:30", "uint32:0"}));
        QVERIFY(send(NM_PATH, MOCK + ".AddWiFiConnection",
                     {QString("string:") + DEVICE, "string:farconn", "string:far", "string:none"}));
        QVERIFY(send(NM_PATH, MOCK + ".RemoveAccessPoint",
                     {QString("string:") + DEVICE, "string:/org/freedesktop/NetworkManager/AccessPoint/apfar"}));
        agentLog();
        LinuxWlanBackend backend(NM_TIMEOUT_MS);
        QCOMPARE(backend.connect("wlmock0", "far", "far", {}), int(WLAN_ERR_GEN_FAILURE));
        const QString logged = agentLog();
        QVERIFY2(logged.contains("WLAN: NetworkManager refused to activate \"far\" on wlmock0: "
                                 "org.freedesktop.NetworkManager.ConnectionNotAvailable: Connection 'far' is not "
                                 "available on device wlmock0 because no compatible access point is seen\n"),
                 qPrintable(logged));
        QCOMPARE(backend.connect("wlnone0", "lab", "lab", {}), int(WLAN_ERR_NOT_FOUND));
        QVERIFY(agentLog().contains("WLAN: NetworkManager refused to find the device of wlnone0: "
                                    "org.freedesktop.NetworkManager.UnknownDevice: "));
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

    // A slow NetworkManager: eight saved connections whose settings each come 400 ms late are
    // read together, so the connect is answered within the operation's bound. A saved
    // connection that answers only after the bound makes the connect a time-out, reported as
    // one, not a missing profile.
    void slowNetworkManager()
    {
        constexpr int BOUND_MS = 2000;
        for (int i = 0; i < 8; ++i)
            QVERIFY(send(NM_PATH, MOCK + ".AddSlowWiFiConnection",
                         {QString("string:slow%1").arg(i), "string:lab", "uint32:400"}));
        QVERIFY(setDeviceState(30));
        {
            LinuxWlanBackend backend(BOUND_MS);
            QElapsedTimer t;
            t.start();
            QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_OK));
            QVERIFY2(t.elapsed() < BOUND_MS, qPrintable(QString::number(t.elapsed())));
        }
        QVERIFY(send(NM_PATH, MOCK + ".AddSlowWiFiConnection", {"string:late", "string:lab", "uint32:5000"}));
        agentLog();
        LinuxWlanBackend backend(BOUND_MS);
        QElapsedTimer t;
        t.start();
        QCOMPARE(backend.connect("wlmock0", "late", "lab", {}), int(WLAN_ERR_TIMEOUT));
        QVERIFY2(t.elapsed() < BOUND_MS + 1000, qPrintable(QString::number(t.elapsed())));
        const QString logged = agentLog();
        QRegularExpressionMatch m =
            QRegularExpression("WLAN: NetworkManager did not answer in time to list the saved connections for "
                               "wlmock0 \\(saved connections read: (\\d+) of (\\d+) within 2000 ms\\)\n")
                .match(logged);
        QVERIFY2(m.hasMatch(), qPrintable(logged));
        QCOMPARE(m.captured(1).toInt(), m.captured(2).toInt() - 1);  // all but the late one
        QVERIFY(send(NM_PATH, MOCK + ".RemoveSlowConnections", {}));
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
        QCOMPARE(backend.connect("wlmock0", "lab", "lab", {}), int(WLAN_ERR_TIMEOUT));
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
