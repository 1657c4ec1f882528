/*
 * Checks the rules that pair a device with a stationary server: whether a connect is refused,
 * which warning is shown, whether the device follows its server, how a finished change is judged,
 * and which server a table text means. No agent or manager is involved. Most rules work on a plain
 * Pair value or on strings, so data tables can cover the combinations; the last case fills a Pair
 * from real bridges and so ties the rules to the records.
 */
#include "devicebridge.h"
#include "devicepairing.h"

#include <QtTest>

using namespace DevicePairing;

// Lets the enum travel through QVariant, which the data columns and QTEST need. It has to stand
// before the first use of Outcome as a column type.
Q_DECLARE_METATYPE(DevicePairing::Outcome)

// The pairing decisions of the Agents & Devices page, on their own.
class TestDevicePairing : public QObject
{
    Q_OBJECT

    static void setReserved(DeviceBridge &bridge)
    {
        // Plays the report of a live device. The direct call means the state is set on return; a
        // check that fails here leaves just this helper, and the calling test carries on.
        QVERIFY(QMetaObject::invokeMethod(&bridge, "z_stateChanged", Qt::DirectConnection,
                                          Q_ARG(DeviceStates::State, DeviceStates::Reserved), Q_ARG(bool, false)));
        QVERIFY(bridge.isReserved());
    }

private slots:
    void decisions_data()
    {
        QTest::addColumn<DeviceRecord::Role>("role");
        QTest::addColumn<bool>("hasServer");
        QTest::addColumn<bool>("serverConnected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("follows");

        // The messages are compared word for word; srv and dev are the aliases that decisions()
        // puts into the pair.
        const QString refused = QStringLiteral("srv is not connected. Failed to connect dev.");
        const QString notFirst = QStringLiteral(
            "Stationary Server srv is not connected. Please connect it first before running assessment.");
        const QString noServer = QStringLiteral(
            "dev doesn't have a connection to a Stationary Server. Please select and connect a Stationary Server to "
            "start the Ecosystem traffic.");
        const QString notForTraffic =
            QStringLiteral("Stationary Server srv is not connected. Please connect it to start the Ecosystem traffic.");

        // The last column is false exactly in the rows where a server is assigned but not
        // connected. In those rows Survey and Ecosystem devices are also refused, while having no
        // server at all leads to no refusal.
        QTest::newRow("mobile, scan only") << DeviceRecord::Survey << false << false << "" << "" << true;
        QTest::newRow("mobile, server down") << DeviceRecord::Survey << true << false << refused << notFirst << false;
        QTest::newRow("mobile, server up") << DeviceRecord::Survey << true << true << "" << "" << true;
        // An Ecosystem device without a server is warned but may connect, whereas a Survey device
        // in the same position gets no warning, since it can still scan.
        QTest::newRow("QT4807, no server") << DeviceRecord::Ecosystem << false << false << "" << noServer << true;
        QTest::newRow("QT4807, server down")
            << DeviceRecord::Ecosystem << true << false << refused << notForTraffic << false;
        QTest::newRow("QT4807, server up") << DeviceRecord::Ecosystem << true << true << "" << "" << true;
        // A server is never refused; one paired with a server that is down is warned about.
        QTest::newRow("server alone") << DeviceRecord::Stationary << false << false << "" << "" << true;
        QTest::newRow("server, partner down")
            << DeviceRecord::Stationary << true << false << "" << notFirst << false;
    }

    void decisions()
    {
        QFETCH(DeviceRecord::Role, role);
        QFETCH(bool, hasServer);
        QFETCH(bool, serverConnected);
        Pair pair;
        pair.role = role;
        pair.alias = QStringLiteral("dev");
        pair.hasServer = hasServer;
        // The alias is filled in together with hasServer, so a pair without a server carries no
        // name that could slip into a message.
        pair.serverAlias = hasServer ? QStringLiteral("srv") : QString();
        pair.serverConnected = serverConnected;

        // QTEST compares with the named column of the current row, so those three columns are not
        // fetched above.
        QTEST(connectRefusal(pair), "refusal");
        QTEST(pairingWarning(pair), "warning");
        QTEST(followsServers(pair), "follows");
    }

    void settledOutcome_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("mapped");
        QTest::addColumn<Outcome>("outcome");
        // The outcome names the state reached only if it equals the one requested; any mismatch is
        // a failure, in either direction.
        QTest::newRow("connected as asked") << "Connected" << "Connected" << Outcome::Connected;
        QTest::newRow("disconnected as asked") << "Disconnected" << "Disconnected" << Outcome::Disconnected;
        QTest::newRow("connect failed") << "Connected" << "Disconnected" << Outcome::Failed;
        QTest::newRow("disconnect failed") << "Disconnected" << "Connected" << Outcome::Failed;
        // A change no tick asked for counts as a failure.
        QTest::newRow("not asked, connected") << "" << "Connected" << Outcome::Failed;
        QTest::newRow("not asked, disconnected") << "" << "Disconnected" << Outcome::Failed;
    }

    void settledOutcome()
    {
        QFETCH(QString, requested);
        QFETCH(QString, mapped);
        QTEST(settled(requested, mapped), "outcome");
    }

    void serverFoundByAlias_data()
    {
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<int>("found");
        // The number is an index into the server list built by the test, with -1 for no match.
        QTest::newRow("first of two with the alias") << "lab" << 0;
        QTest::newRow("other alias") << "hall" << 2;
        QTest::newRow("case counts") << "LAB" << -1;
        QTest::newRow("unknown") << "attic" << -1;
        QTest::newRow("empty cell") << "" << -1;
        QTest::newRow("scan only") << "<WiFi scan only>" << -1;
    }

    void serverFoundByAlias()
    {
        QFETCH(QString, serverText);
        QFETCH(int, found);
        DeviceBridge first, second, third;
        first.setAlias(QStringLiteral("lab"));
        second.setAlias(QStringLiteral("lab"));
        third.setAlias(QStringLiteral("hall"));
        // Two servers share the alias lab, so the list order decides and the earlier one wins.
        const QList<DeviceBridge *> servers{&first, &second, &third};
        // Pointers are compared, because the alias alone could not tell the first server from the
        // second.
        QCOMPARE(serverNamed(serverText, servers), found < 0 ? nullptr : servers.at(found));
    }

    void pairReadFromTheRecords()
    {
        DeviceBridge server;
        // Declared before the client, so the client is destroyed first and does not outlive the
        // server it refers to.
        server.setAlias(QStringLiteral("srv"));
        server.setRole(DeviceRecord::Stationary);
        DeviceBridge client;
        client.setAlias(QStringLiteral("dev"));
        client.setRole(DeviceRecord::Ecosystem);

        Pair pair = pairOf(&client);
        QCOMPARE(pair.role, DeviceRecord::Ecosystem);
        QCOMPARE(pair.alias, QStringLiteral("dev"));
        QVERIFY(!pair.hasServer);

        client.setAssociatedDevice(&server);
        // The pair is read anew after each change to the records, as it holds the values from the
        // time of the call.
        pair = pairOf(&client);
        QVERIFY(pair.hasServer);
        QCOMPARE(pair.serverAlias, QStringLiteral("srv"));
        // Being assigned does not make a server connected; that takes the reserved state reported
        // next.
        QVERIFY(!pair.serverConnected);

        setReserved(server);
        QVERIFY(pairOf(&client).serverConnected);
    }
};

QTEST_GUILESS_MAIN(TestDevicePairing)
#include "tst_devicepairing.moc"
