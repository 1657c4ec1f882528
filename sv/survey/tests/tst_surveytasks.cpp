/*
 * Exercises the scan, connect, SNR and PHY rate tasks one at a time against one agent process
 * whose radios come from a text description. The agent starts once and every test shares it; a
 * test finds an interface by MAC address, binds it through a ClientReference, runs the task and
 * compares its final state, the measurements it emitted and the notices collected in m_notices.
 * Notices are cleared before each test, but radio state is not, so a failed connect is still
 * visible to later tests. The last test kills the agent, so nothing that needs an answer may
 * follow it.
 */
#include "engine/client.h"
#include "engine/clientreference.h"
#include "connector.h"
#include "engine/device.h"
#include "phyrate.h"
#include "scanner.h"
#include "snrinfo.h"

#include "base/notice.h"
#include "reservedagent.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Four adapters, each set up for different cases. 60:01 is connected and sees eight BSSs; 60:02
// stays disconnected; 60:03 fails both the connect and the OID query; 60:04 is connected but has
// no bss lines, so its scan comes back empty. Expected values in the tests are tied to these
// lines, including the order of the bss entries, so a change here has to be carried over to them.
static const QByteArray Radio =
    "[adapter wlsurvey0]\n"
    "description = Linksys Dual Band Wireless-N Notebook Adapter\n"
    "mac = 02:00:00:00:60:01\nipv4 = 127.0.0.6\nlink-speed = 54000\nphy = g,n\n"
    "ssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -55\nauth = wpa2-psk\ncipher = ccmp\nstate = connected\n"
    "oid 0xFFE414A7 = int:-90\n"
    "bss ssid=lab bssid=00:11:22:33:55:01 rssi=-55 freq=2437000 rates=82,84 cap=0x0011 type=infra\n"
    "bss ssid=lab bssid=00:11:22:33:55:02 rssi=-61 freq=2437000 cap=0x0011\n"
    "bss ssid=lab bssid=00:11:22:33:66:01 rssi=-70 freq=2437000 cap=0x0011\n"
    "bss ssid=other bssid=00:aa:bb:cc:dd:01 rssi=-80 freq=2437000 cap=0x0001\n"
    "bss ssid=lab bssid=00:11:22:33:77:01 rssi=-60 freq=5180000 cap=0x0011\n"
    "bss ssid=lab bssid=00:11:22:33:88:01 rssi=-58 freq=2462000 cap=0x0011\n"
    "bss ssid=far bssid=00:aa:bb:cc:dd:02 rssi=-100 freq=2462000 cap=0x0001\n"
    "bss ssid= bssid=00:aa:bb:cc:dd:09 rssi=-90 freq=2412000 cap=0x0001\n"
    "\n[adapter wlidle1]\ndescription = Idle Radio\nmac = 02:00:00:00:60:02\nipv4 = 10.60.0.2\n"
    "link-speed = 11000\nphy = b\nstate = disconnected\n"
    "\n[adapter wlfail2]\ndescription = Linksys Dual Band Wireless-N Notebook Adapter #2\nmac = 02:00:00:00:60:03\nipv4 = 10.60.0.3\n"
    "link-speed = 11000\nphy = g\nssid = lab\nbssid = 00:11:22:33:55:09\nrssi = -66\nstate = connected\n"
    "connect-outcome = fail\noid 0xFFE414A7 = fail\n"
    "bss ssid=lab bssid=00:11:22:33:55:01 rssi=-66 freq=2437000 cap=0x0011\n"
    "\n[adapter wlempty3]\ndescription = Quiet Radio\nmac = 02:00:00:00:60:04\nipv4 = 10.60.0.4\n"
    "link-speed = 11000\nphy = g\nssid = guest\nbssid = 00:11:22:33:99:01\nrssi = -70\nstate = connected\n";

// Scanner, Connector, SnrInfo and PhyRate on a real agent with simulated radios.
class TestSurveyTasks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QObject m_manager;
    Notifications m_notifications;
    // Built from a pointer to m_notifications and declared after it, so it is destroyed first.
    std::unique_ptr<NoticeRouter> m_router;
    // Filled by the lambda connected in initTestCase, in order of arrival, and emptied by init().
    QList<Notice> m_notices;
    std::unique_ptr<ReservedAgent> m_agent;

    // Looks the interface up afresh on each call and returns null when no MAC matches;
    // initTestCase relies on that null to poll until an adapter shows up. The device keeps the
    // object, so a test that wants to delete an interface uses twin() instead.
    Client *radio(const QString &mac) const
    {
        for (Client *client : m_agent->device()->clients()) {
            if (client->macAddress().compare(mac, Qt::CaseInsensitive) == 0)
                return client;
        }
        return nullptr;
    }

    // Keeps arrival order. The type is tested as a flag, so a notice carrying several types
    // appears under each of them.
    QStringList texts(Notice::Type type) const
    {
        QStringList found;
        for (const Notice &notice : m_notices) {
            if (notice.types().testFlag(type))
                found << notice.message();
        }
        return found;
    }

    // Sets the cycle number before execute(), since the measurements carry it, and resets first so
    // that one command object can be run several times. The wait spins the event loop, which lets
    // the agent's answers arrive. A true result means only that the command stopped being active,
    // whether it succeeded or failed, so callers compare state() afterwards.
    static bool run(Command &command, int cycle, int ms = 30000)
    {
        command.setIndex(cycle);
        command.reset();
        command.execute();
        return QTest::qWaitFor([&] { return !command.isActive(); }, ms);
    }

    // Taken from the agent's own client, not from the radio a test has bound. The same name is
    // therefore expected in notices and measurements whichever MAC address is under test.
    QString name() const { return m_agent->client()->displayName(); }

    // A second interface object of a radio, as a resync creates one.
    Client *twin(Client *real)
    {
        // Index and protocol are copied so that the query goes out for the same interface as the
        // real object's. The copy is handed out only after its first update, when it holds data of
        // its own; if none comes within 5 seconds the result is null.
        auto *copy = new Client(m_agent->device());
        copy->setIndex(real->index());
        copy->setProtocol(real->protocol());
        // The spy has to exist before ifInfo() is called, or an update could pass unseen. updated
        // is overloaded, hence the explicit choice of signature.
        QSignalSpy updated(copy, qOverload<const AmbClient &>(&Client::updated));
        copy->ifInfo();
        return updated.wait(5000) ? copy : nullptr;
    }

    // The part of a measurement that the interference test compares as a whole. Units are left out
    // and checked in a separate loop.
    struct Tuple {
        QString metric;
        QString bssid;
        QString usedBssid;
        double value;
        bool operator==(const Tuple &o) const
        {
            // qFuzzyCompare is relative and unsuited to comparing against 0; none of the expected
            // interference values is 0.
            return metric == o.metric && bssid == o.bssid && usedBssid == o.usedBssid && qFuzzyCompare(value, o.value);
        }
    };

    // Keeps the order of the values, so comparing two lists also checks the order in which the
    // scanner produced them.
    static QList<Tuple> tuples(const MeasurementValues &values)
    {
        QList<Tuple> list;
        for (const Measurement &m : values)
            list << Tuple{m.metric(), m.bssid(), m.usedBssid(), m.value()};
        return list;
    }


private slots:
    void initTestCase()
    {
        // A skip raised in initTestCase skips all the tests of the class, so none of them runs
        // with m_agent unset.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // QSignalSpy stores signal arguments through the meta-type system, so the types carried by
        // the watched signals are registered before any spy is made.
        qRegisterMetaType<Measurement>();
        qRegisterMetaType<MeasurementValues>();
        qRegisterMetaType<AccessPoint>();
        m_router = std::make_unique<NoticeRouter>(&m_notifications);
        m_router->install();
        connect(&m_notifications, &Notifications::notify, this, [this](const Notice &n) { m_notices << n; });
        // The address matches the ipv4 entry of the first adapter in Radio.
        m_agent = std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("walker"), QStringLiteral("127.0.0.6"));
        QVERIFY(m_agent->start(Radio, &m_manager, QStringLiteral("Walker"), QStringLiteral("Laptop")));
        // Waits for the last adapter in the description, because the tests use the result of
        // radio() without checking it for null.
        QVERIFY(QTest::qWaitFor([this] { return radio("02:00:00:00:60:04"); }, 5000));
    }

    void init()
    {
        // Runs before each test and each data row. Many tests compare the complete list of notices
        // of a type, so a leftover from an earlier row would fail them.
        m_notices.clear();
    }

    void cleanupTestCase()
    {
        // Ends the agent while the event loop and the temporary directory still exist. It also
        // runs after phyRateWithoutAnswer has killed the process, and after a skip, when the
        // pointer is null and the reset does nothing.
        m_agent.reset();
    }

    // One scan yields two lists of measurements, first the signal strength of each BSS and then
    // the interference derived from them, plus one access point signal for each BSS.
    void scannerMeasuresTheAir()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:01"));
        Scanner scanner;
        scanner.setClientReference(&reference);
        QList<MeasurementValues> lists;
        QList<AccessPoint> accessPoints;
        connect(&scanner, &Scanner::addMeasurements, this, [&](const MeasurementValues &v) { lists << v; });
        connect(&scanner, &Scanner::addAccessPoint, this, [&](const AccessPoint &a) { accessPoints << a; });
        // The cycle number 4 is arbitrary; it has to come back in each measurement below.
        QVERIFY(run(scanner, 4));
        QCOMPARE(scanner.state(), Command::Complete);
        QCOMPARE(texts(Notice::Info), QStringList{"Starting WiFi scan -- " + name()});
        QCOMPARE(lists.size(), 2);

        const MeasurementValues strengths = lists.at(0);
        QCOMPARE(strengths.size(), 8);
        // Same order as the bss lines of the first adapter, so the index identifies the BSS.
        const QList<double> rssi{-55, -61, -70, -80, -60, -58, -100, -90};
        for (int i = 0; i < strengths.size(); ++i) {
            const Measurement &m = strengths.at(i);
            QCOMPARE(m.metric(), QStringLiteral("Signal Strength"));
            QCOMPARE(m.units(), Quantity::RSSI);
            QCOMPARE(m.value(), rssi.at(i));
            QCOMPARE(m.cycle(), 4);
            QCOMPARE(m.primaryClient(), name());
            // Here the used BSSID is the one the client is connected to, whichever BSS was
            // measured. The interference list below uses the field differently.
            QCOMPARE(m.usedBssid(), QStringLiteral("00:11:22:33:55:01"));
        }
        QCOMPARE(strengths.at(3).bssid(), QStringLiteral("00:aa:bb:cc:dd:01"));
        QCOMPARE(accessPoints.size(), 8);
        QCOMPARE(accessPoints.at(7).ssid(), QStringLiteral("<hidden>"));
        // Channels follow from the frequencies in Radio: 2437 MHz is (2437 - 2407) / 5 = 6, and
        // 5180 MHz is (5180 - 5000) / 5 = 36.
        QCOMPARE(accessPoints.at(0).channel(), 6u);
        QCOMPARE(accessPoints.at(4).channel(), 36u);

        // Channel 1 holds no BSS of the client's network; on channel 6 BSSIDs of one
        // access point (55:01, 55:02) do not interfere; channel 36 has the network
        // alone (-60 + 95); on channel 11 an interferer at -100 leaves the margin at
        // RSSI + 95 but still has its Noise entry.
        const QString a = "00:11:22:33:55:01", b = "00:11:22:33:55:02", c = "00:11:22:33:66:01",
                      o = "00:aa:bb:cc:dd:01", e = "00:11:22:33:77:01", f = "00:11:22:33:88:01",
                      far = "00:aa:bb:cc:dd:02";
        const QString cur = "Current Co-Channel Interference", cci = "Co-Channel Interference";
        // In a Noise entry the first BSSID is the interferer and the second the BSS that suffers;
        // the value is the difference of their RSSI. For a at -55, c at -70 gives 15 and o at -80
        // gives 25, and both summary entries take the smaller, 15. For c the stronger a gives -70
        // + 55 = -15. For f, far gives 42, but the summaries are capped at -58 + 95 = 37. Channels
        // come in ascending order, 6, 11, 36, although Radio lists the BSS on 36 before the one on
        // 11.
        const QList<Tuple> expected{
            {"Noise", c, a, 15}, {"Noise", o, a, 25}, {cur, a, a, 15},  {cci, a, a, 15},
            {"Noise", c, b, 9},  {"Noise", o, b, 19}, {cur, b, b, 9},   {cci, b, b, 9},
            {"Noise", a, c, -15}, {"Noise", b, c, -9}, {"Noise", o, c, 10}, {cur, c, c, -15}, {cci, c, c, -15},
            {"Noise", far, f, 42}, {cur, f, f, 37}, {cci, f, f, 37},
            {cur, e, e, 35},     {cci, e, e, 35}};
        QCOMPARE(tuples(lists.at(1)), expected);
        for (const Measurement &m : lists.at(1))
            QCOMPARE(m.units(), Quantity::CCI);

        // An unchanged access point is not reported again.
        accessPoints.clear();
        // The lambdas keep appending, so both lists are emptied before the second run.
        lists.clear();
        // The same scanner object runs again. The reset inside run() must not make it forget which
        // access points it has reported, while both measurement lists are due again in each cycle.
        QVERIFY(run(scanner, 5));
        QCOMPARE(scanner.state(), Command::Complete);
        QCOMPARE(lists.size(), 2);
        QVERIFY(accessPoints.isEmpty());
    }

    // An adapter without bss lines: an empty scan result counts as success, and neither signal is
    // emitted, not even with an empty list.
    void scanFindingNothing()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:04"));
        Scanner scanner;
        scanner.setClientReference(&reference);
        QSignalSpy lists(&scanner, &Scanner::addMeasurements);
        QSignalSpy accessPoints(&scanner, &Scanner::addAccessPoint);
        QVERIFY(run(scanner, 1));
        QCOMPARE(scanner.state(), Command::Complete);
        QVERIFY(lists.isEmpty());
        QVERIFY(accessPoints.isEmpty());
        QVERIFY(texts(Notice::Error).isEmpty());
    }

    // Also supplies the rows of lostClient. The notice column holds the text without a name; the
    // tests append " - " and the client name where a name is known.
    void noClient_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("missingValue");
        QTest::newRow("scanner") << "scanner" << "Failed to scan - no response from Agent" << false;
        QTest::newRow("connector") << "connector" << "Failed to connect to a mobile agent - no response from Agent"
                                   << false;
        QTest::newRow("snr") << "snr" << "Failed to query SNR from a mobile agent - no response from Agent" << false;
        QTest::newRow("phy rate") << "phy" << "Failed to query PHY rate from a mobile agent - no response from Agent"
                                  << false;
    }

    // Without a bound interface nothing is sent and nothing measured; once the bound
    // object is gone the remembered name is told.
    void noClient()
    {
        // Two stages on one command: first with no ClientReference at all, then with a reference
        // whose client has been deleted.
        QFETCH(QString, task);
        QFETCH(QString, notice);
        std::unique_ptr<ClientTask> command;
        if (task == "scanner")
            command = std::make_unique<Scanner>();
        else if (task == "connector")
            command = std::make_unique<Connector>();
        else if (task == "snr")
            command = std::make_unique<SnrInfo>();
        else
            command = std::make_unique<PhyRate>();
        // Called directly instead of through run(), because the state is compared with no event
        // loop in between: the failure has to be complete when execute() returns.
        command->execute();
        QCOMPARE(command->state(), Command::Error);
        QCOMPARE(command->status(), QStringLiteral("no client"));
        QCOMPARE(texts(Notice::Error), QStringList{notice});

        ClientReference reference;
        // A twin is deleted rather than the device's own object, which later tests still need.
        reference.setClient(twin(radio("02:00:00:00:60:01")));
        delete reference.client();
        command->setClientReference(&reference);
        // init() clears only between rows, so the notice of the first stage is removed here before
        // the exact comparison below.
        m_notices.clear();
        command->reset();
        command->execute();
        QCOMPARE(command->state(), Command::Error);
        QCOMPARE(texts(Notice::Error), QStringList{notice + " - " + name()});
    }

    void lostClient_data()
    {
        noClient_data();
    }

    // The interface object goes while the task waits for it: the task ends at once.
    void lostClient()
    {
        // Each row starts its task on a twin, deletes the twin while the task is active and
        // expects the same ending as if no client had been bound.
        QFETCH(QString, task);
        QFETCH(QString, notice);
        std::unique_ptr<ClientTask> command;
        QList<Measurement> values;
        if (task == "scanner") {
            command = std::make_unique<Scanner>();
        } else if (task == "connector") {
            auto connector = std::make_unique<Connector>();
            // Without this the connector would send a connect request to the radio that the other
            // tests share; now it only polls.
            connector->setReconnect(false);
            command = std::move(connector);
        } else if (task == "snr") {
            auto snr = std::make_unique<SnrInfo>();
            // The SNR and PHY rate tasks report a missing value when they fail, so their
            // measurements are collected for the check at the end.
            connect(snr.get(), &SnrInfo::addMeasurement, this, [&](const Measurement &m) { values << m; });
            command = std::move(snr);
        } else {
            auto phy = std::make_unique<PhyRate>();
            connect(phy.get(), &PhyRate::addMeasurement, this, [&](const Measurement &m) { values << m; });
            command = std::move(phy);
        }
        ClientReference reference;
        // A QPointer, so the check on the next line catches a twin that never got its update, and
        // the pointer turns null on deletion.
        QPointer<Client> copy = twin(radio("02:00:00:00:60:01"));
        QVERIFY(copy);
        reference.setClient(copy);
        command->setClientReference(&reference);
        command->execute();
        // Shows that the request is out and the task is waiting; otherwise the deletion below
        // would not hit it in the middle of its work.
        QCOMPARE(command->state(), Command::Active);
        delete copy;
        // No events are processed between the deletion and this line, so the task has to react
        // during the deletion itself, not at a later timeout.
        QCOMPARE(command->state(), Command::Error);
        QCOMPARE(command->status(), QStringLiteral("no client"));
        QCOMPARE(texts(Notice::Error), QStringList{notice + " - " + name()});
        if (task == "snr" || task == "phy") {
            // The failed cycle still leaves one entry, marked as missing, instead of none.
            QCOMPARE(values.size(), 1);
            QVERIFY(values.at(0).isMissing());
        }
        // A late answer to the deleted object's request reaches nothing.
        QTest::qWait(300);
        QCOMPARE(command->state(), Command::Error);
    }

    // With its default setting the connector sends a single connect request, polls until the
    // interface is connected, and then reports the used BSSID and the signal strength.
    void connectorReconnects()
    {
        Client *client = radio("02:00:00:00:60:01");
        ClientReference reference;
        reference.setClient(client);
        Connector connector;
        connector.setPollInterval(100);
        connector.setClientReference(&reference);
        QList<Measurement> values;
        connect(&connector, &Connector::addMeasurement, this, [&](const Measurement &m) { values << m; });
        QSignalSpy connectSent(client, &Client::connectSent);
        QVERIFY(run(connector, 2));
        QCOMPARE(connector.state(), Command::Complete);
        QCOMPARE(connectSent.count(), 1);
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.at(0).metric(), QStringLiteral("Used Bssid"));
        // This entry carries its information in usedBssid; its numeric value is null.
        QVERIFY(values.at(0).isNull());
        QCOMPARE(values.at(0).usedBssid(), QStringLiteral("00:11:22:33:55:01"));
        QCOMPARE(values.at(1).metric(), QStringLiteral("Signal Strength"));
        QCOMPARE(values.at(1).units(), Quantity::RSSI);
        QCOMPARE(values.at(1).value(), -55.0);
        QCOMPARE(values.at(1).bssid(), QStringLiteral("00:11:22:33:55:01"));
        QCOMPARE(values.at(1).usedBssid(), QStringLiteral("00:11:22:33:55:01"));
        QCOMPARE(values.at(1).cycle(), 2);
        QCOMPARE(values.at(1).primaryClient(), name());
        QCOMPARE(texts(Notice::Info), QStringList{"Connected to lab [00:11:22:33:55:01] -- " + name()});
    }

    // Without reconnecting, the first poll completes an interface that is connected,
    // and a change of network since the last check is warned about once.
    void connectorChecksAndWarnsOfRoam()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:01"));
        Connector connector;
        connector.setReconnect(false);
        connector.setPollInterval(100);
        connector.setClientReference(&reference);
        // Watches the first radio only, for the first run: a check without reconnecting sends no
        // connect request.
        QSignalSpy connectSent(radio("02:00:00:00:60:01"), &Client::connectSent);
        QVERIFY(run(connector, 1));
        QCOMPARE(connector.state(), Command::Complete);
        QCOMPARE(connectSent.count(), 0);
        // Binding another adapter, connected to guest instead of lab, stands in for a roam. The
        // connector compares with the network it saw in its previous run, so that memory has to
        // survive the reset in run().
        reference.setClient(radio("02:00:00:00:60:04"));
        QVERIFY(run(connector, 2));
        QCOMPARE(connector.state(), Command::Complete);
        QCOMPARE(texts(Notice::Warning), QStringList{"Warning: " + name()
                                                     + " is connected to a different network: guest "
                                                       "[00:11:22:33:99:01] --  previous network: lab"});
        // The third run finds guest again, the same as in the second, so no further warning is
        // added. Notices pile up over all three runs, hence last() for the Info text and a total
        // of 1 for the warnings.
        QVERIFY(run(connector, 3));
        QCOMPARE(texts(Notice::Info).last(), "Connected to guest [00:11:22:33:99:01] -- " + name());
        QCOMPARE(texts(Notice::Warning).size(), 1);
    }

    // 31 polls of an interface that stays disconnected.
    void connectorGivesUpOnDisconnectedInterface()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:02"));
        Connector connector;
        connector.setReconnect(false);
        // At 10 ms the 31 polls wait only about 0.3 seconds in total, far below the 30 second
        // limit of run().
        connector.setPollInterval(10);
        connector.setClientReference(&reference);
        QSignalSpy values(&connector, &Connector::addMeasurement);
        // Counts the answers that reach the interface object, one for each poll, so the total can
        // be compared with MaxAttempts.
        QSignalSpy polls(radio("02:00:00:00:60:02"), qOverload<const AmbClient &>(&Client::updated));
        QVERIFY(run(connector, 1));
        QCOMPARE(connector.state(), Command::Error);
        QVERIFY(values.isEmpty());
        QCOMPARE(polls.count(), Connector::MaxAttempts);
        QCOMPARE(texts(Notice::Error), QStringList{"Failed to connect to , Daskel responded with an error -- " + name()});
    }

    // The agent takes the connect request, then the connect fails: the polls find the
    // interface disconnected until the connector gives up. (The agent connects to a BSS
    // of its last scan, and notices the change on an interface-change query, which the
    // device manager's refresh sends.)
    void connectorFailedConnect()
    {
        Client *client = radio("02:00:00:00:60:03");
        ClientReference reference;
        reference.setClient(client);
        // The scan gives the agent a BSS to connect to; without it the connect would have no scan
        // result to draw on.
        Scanner scanner;
        scanner.setClientReference(&reference);
        QVERIFY(run(scanner, 1));
        QCOMPARE(scanner.state(), Command::Complete);
        m_notices.clear();
        // Stands in for the device manager's refresh, querying for a change as soon as the connect
        // request is sent. Both ends are the client, so the connection outlasts this test; no
        // later test sends a connect on this radio.
        connect(client, &Client::connectSent, client, &Client::ifChangeInfo);
        Connector connector;
        connector.setPollInterval(10);
        connector.setClientReference(&reference);
        QSignalSpy values(&connector, &Connector::addMeasurement);
        QVERIFY(run(connector, 1));
        QCOMPARE(connector.state(), Command::Error);
        QVERIFY(values.isEmpty());
        QCOMPARE(texts(Notice::Error).size(), 1);
        // Only the start and end of the text are fixed; the network named in between is left open.
        QVERIFY(texts(Notice::Error).at(0).startsWith("Failed to connect to "));
        QVERIFY(texts(Notice::Error).at(0).endsWith(", Daskel responded with an error -- " + name()));
        QVERIFY(client->l3Status() != AmbClient::Connected);
    }

    void snrFromTheDriver()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:01"));
        SnrInfo snr;
        snr.setClientReference(&reference);
        QList<Measurement> values;
        connect(&snr, &SnrInfo::addMeasurement, this, [&](const Measurement &m) { values << m; });
        QVERIFY(run(snr, 3));
        QCOMPARE(snr.state(), Command::Complete);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).metric(), QStringLiteral("SNR"));
        QCOMPARE(values.at(0).units(), Quantity::CCI);
        // The driver value in Radio is -90 and the RSSI is -55, and -55 - (-90) = 35.
        QCOMPARE(values.at(0).value(), 35.0);
        QCOMPARE(values.at(0).cycle(), 3);
        QCOMPARE(values.at(0).primaryClient(), name());
    }

    void snrOfAnotherAdapter()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:04"));
        SnrInfo snr;
        snr.setClientReference(&reference);
        QSignalSpy values(&snr, &SnrInfo::addMeasurement);
        // Called directly: the task has to be complete when execute() returns, without waiting for
        // an answer. This adapter has neither the Linksys description nor an oid entry, and that
        // counts as success with no value, not as an error.
        snr.execute();
        QCOMPARE(snr.state(), Command::Complete);
        QVERIFY(values.isEmpty());
    }

    void snrQueryFails()
    {
        // Here the adapter has the OID but the query fails, so unlike the case above the task ends
        // in Error and leaves one missing value.
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:03"));
        SnrInfo snr;
        snr.setClientReference(&reference);
        QList<Measurement> values;
        connect(&snr, &SnrInfo::addMeasurement, this, [&](const Measurement &m) { values << m; });
        QVERIFY(run(snr, 1));
        QCOMPARE(snr.state(), Command::Error);
        QCOMPARE(values.size(), 1);
        QVERIFY(values.at(0).isMissing());
        // The network name is read from the interface instead of being written as lab, since
        // connectorFailedConnect has already used this radio and left it unconnected.
        QCOMPARE(texts(Notice::Error), QStringList{"Failed to query SNR from " + radio("02:00:00:00:60:03")->ssid()
                                                   + ", Daskel responded with an error -- " + name()});
    }

    void phyRate()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:01"));
        PhyRate phy;
        phy.setClientReference(&reference);
        QList<Measurement> values;
        connect(&phy, &PhyRate::addMeasurement, this, [&](const Measurement &m) { values << m; });
        QVERIFY(run(phy, 2));
        QCOMPARE(phy.state(), Command::Complete);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).metric(), QStringLiteral("PHY Rate"));
        QCOMPARE(values.at(0).units(), Quantity::BitsPerSecond);
        // link-speed is 54000 in Radio, in kbit/s, and the measurement is in bit/s: 54000 * 1000 =
        // 54000000.
        QCOMPARE(values.at(0).value(), 54000000.0);
        QCOMPARE(values.at(0).usedBssid(), QStringLiteral("00:11:22:33:55:01"));
        QCOMPARE(values.at(0).cycle(), 2);
    }

    // Runs last: the agent is gone.
    void phyRateWithoutAnswer()
    {
        ClientReference reference;
        reference.setClient(radio("02:00:00:00:60:01"));
        PhyRate phy;
        phy.setClientReference(&reference);
        QList<Measurement> values;
        connect(&phy, &PhyRate::addMeasurement, this, [&](const Measurement &m) { values << m; });
        // The process goes but the interface object stays bound, so the task does send its query
        // and ends in Timeout rather than with "no client". The notice can still name lab, because
        // the object keeps what it last learned.
        m_agent->kill();
        QVERIFY(run(phy, 1, 20000));
        QCOMPARE(phy.state(), Command::Timeout);
        QCOMPARE(values.size(), 1);
        QVERIFY(values.at(0).isMissing());
        QCOMPARE(texts(Notice::Error), QStringList{"Failed to query PHY rate from lab, no response from Daskel -- "
                                                   + name()});
    }
};

// Runs on a QCoreApplication: the tests need an event loop for signals and waits, but no display.
QTEST_GUILESS_MAIN(TestSurveyTasks)
#include "tst_surveytasks.moc"
