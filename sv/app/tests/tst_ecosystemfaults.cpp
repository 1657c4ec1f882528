// Each fault switch of the console emulator, at each step of both chains, ends the
// device pair with its notice and cleaned up: both boxes empty, every flow number
// free, no machine left.

#include "ecopairfixture.h"

#include "ecosystem/tlxprotocol.h"

#include <QTcpSocket>

#include <QHostInfo>
#include <QRegularExpression>

class TestEcosystemFaults : public QObject
{
    Q_OBJECT

private:
    static QString groupL()
    {
        return QStringLiteral("Laptop_Ward3WiFi_10.0.0.5_") +
               QHostInfo::localHostName().remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    }

private slots:
    void faultEndsPairCleanedUp_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        // Whether the pair still reaches its running load (the failure is reported
        // and the chain goes on); then the pair is stopped by detaching.
        QTest::addColumn<bool>("runs");

        const QString eth = QStringLiteral("Ward-3 ETH");
        const QString wifi = QStringLiteral("Ward-3 WiFi");
        const QString t = QStringLiteral("Ecosystem Traffic: ");
        QTest::newRow("refused list ports") << "wifi:refuse:list ports" << t + "protocol failure" << false;
        QTest::newRow("refused system client") << "wifi:refuse:getClientInfo system_client"
                                               << t + "failed to create all clients for device " + wifi << false;
        QTest::newRow("refused client group")
            << "wifi:refuse:createClientGroup" << t + "failed to create clients for device " + wifi << false;
        QTest::newRow("refused association")
            << "wifi:refuse:associate" << t + "failed to connect all clients for device " + wifi << false;
        QTest::newRow("refused client list")
            << "wifi:refuse:list clients" << t + "failed to create clients for device " + wifi << false;
        QTest::newRow("refused server") << "ethernet:refuse:createServer"
                                        << t + "failed to create server for device " + eth << false;
        QTest::newRow("refused server info")
            << "ethernet:refuse:getServerInfo" << t + "failed to create server for device " + eth << false;
        QTest::newRow("refused WiFi endpoint")
            << "ethernet:refuse:createEndpoint" << t + "failed to create WiFi endpoint server for device " + eth
            << false;
        QTest::newRow("refused Ethernet endpoint")
            << "wifi:refuse:createEndpoint" << t + "failed to create Ethernet endpoint server for device " + wifi
            << false;
        QTest::newRow("refused Ethernet flow group")
            << "ethernet:refuse:createFlowGroup"
            << t + "failed to create flow group Laptop_Ward3ETH_upstreamACK_TCP_Data" << true;
        QTest::newRow("refused Ethernet flow")
            << "ethernet:refuse:createFlow" << t + "failed to create flow Laptop_Ward3ETH_upstreamACK_TCP_Data___1"
            << true;
        QTest::newRow("refused WiFi flow group")
            << "wifi:refuse:createFlowGroup" << t + "failed to create flow group Laptop_Ward3WiFi_upstream_TCP_Data___7"
            << true;
        QTest::newRow("refused QoS handshake") << "wifi:refuse:doQoSHandshakeGroup"
                                               << t + "failed to do QoS handshake for client group " + groupL() << true;
        QTest::newRow("refused WiFi start")
            << "wifi:refuse:startFlowGroup" << t + "failed to start flow group Laptop_Ward3WiFi_upstream_TCP_Data___7"
            << true;
        QTest::newRow("refused Ethernet start")
            << "ethernet:refuse:startFlowGroup" << t + "failed to start flow group Laptop_Ward3ETH_downstream_UDP_Voice"
            << true;
        QTest::newRow("dropped WiFi console")
            << "wifi:drop:associate" << t + "lost the console connection to device " + wifi << false;
        QTest::newRow("dropped Ethernet console")
            << "ethernet:drop:createFlowGroup" << t + "lost the console connection to device " + eth << false;
        QTest::newRow("dropped during polls")
            << "wifi:drop:list flows" << t + "lost the console connection to device " + wifi << false;
        QTest::newRow("slow server info")
            << "ethernet:slow:getServerInfo:3000" << t + "failed to create server for device " + eth << false;
        QTest::newRow("slow client group")
            << "wifi:slow:createClientGroup:3000" << t + "failed to create clients for device " + wifi << false;
        QTest::newRow("wrong tag") << "wifi:wrongtag:createEndpoint"
                                   << t + "failed to create Ethernet endpoint server for device " + wifi << false;
        QTest::newRow("console kept open")
            << "ethernet:keepopen:quit"
            << t + "device " + eth + " did not close its console after logout; the connection is dropped" << true;
    }

    void faultEndsPairCleanedUp()
    {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        QFETCH(bool, runs);

        EcoPairFixture f;
        EcoTimings::current().commandTimeout = 1000;
        EcoTimings::current().associateTimeout = 500;
        EcoTimings::current().pollPause = 100;
        EcoTimings::current().quitWait = 1000;
        QVERIFY(f.startDevices({QStringLiteral("--fault"), fault}));
        f.startPair();
        if (runs) {
            QVERIFY2(f.waitRunning(30000), qPrintable(f.notices.join(QLatin1Char('\n'))));
            f.wifi->detach();
        }
        QVERIFY2(f.waitEnded(30000), qPrintable(f.notices.join(QLatin1Char('\n'))));
        QVERIFY2(f.notices.contains(notice), qPrintable(f.notices.join(QLatin1Char('\n'))));
        QTRY_VERIFY2(f.console.isEmpty(), qPrintable(f.console.stateLines().join(QLatin1Char('\n'))));
        QCOMPARE(f.flows.inUseCount(), 0);
        // The WiFi device's session went with its machine.
        QTRY_VERIFY(!f.wifi || f.wifi->state() == DeviceStates::Detached);
    }

    // The WiFi device's session drops without detaching(): the pair stops and
    // cleans up all the same.
    void lostSessionStopsThePair()
    {
        EcoPairFixture f;
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning());
        f.wifi->protocol()->socket()->tcpSocket()->abort();
        QVERIFY(f.waitEnded());
        QVERIFY(f.notices.contains(
            QStringLiteral("Ecosystem Traffic: lost the session of device Ward-3 WiFi; stopping its pair")));
        QTRY_VERIFY(f.console.isEmpty());
        QCOMPARE(f.flows.inUseCount(), 0);
    }

    // A transmit power that is no number never reaches the device's console.
    void powerThatIsNoNumberIsRefused()
    {
        EcoPairFixture f;
        f.setup.details[0].power = QStringLiteral("10 dscp=0");
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitEnded());
        QVERIFY2(
            f.notices.contains(QStringLiteral("Ecosystem Traffic: transmit power 10 dscp=0 of host type Laptop is not "
                                              "a number; no clients created for device Ward-3 WiFi")),
            qPrintable(f.notices.join(QLatin1Char('\n'))));
        for (const QString &line : f.console.requestLines(QStringLiteral("wifi")))
            QVERIFY(!line.contains(QLatin1String("createClientGroup")));
        QTRY_VERIFY(f.console.isEmpty());
    }

    // Whether a flow has a server side to wait for is kept with the flow, not read
    // from its name: a UDP flow of a host type named "TCP Laptop" is not polled for
    // a listening server (a second poll would come only after a minute here).
    void flowKindIsKeptWithTheFlow()
    {
        EcoPairFixture f;
        EcoTimings::current().pollPause = 60000;
        for (EcoDetailRow &row : f.setup.details)
            row.hostType.prepend(QStringLiteral("TCP "));
        for (EcoTrafficSla &sla : f.setup.trafficSlas) {
            sla.hostType.prepend(QStringLiteral("TCP "));
            sla.protocol = QStringLiteral("UDP");
        }
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning(20000));
        int listFlows = 0;
        for (const QString &line : f.console.requestLines(QStringLiteral("ethernet")))
            listFlows += line.endsWith(QLatin1String(" list flows"));
        QCOMPARE(listFlows, 2); // one server check, one traffic check
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }

    // Stopped while every state waits for its partner: the shut-down releases the
    // WiFi clean-up and both machines end within the bound.
    void shutdownEndsEveryMachine()
    {
        EcoPairFixture f;
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning());
        QVERIFY(drainEcosystem(&f.ecosystem, 20000));
        QVERIFY(!f.ecosystem.hasMachines());
        QVERIFY(f.console.isEmpty());
        QCOMPARE(f.flows.inUseCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEcosystemFaults)
#include "tst_ecosystemfaults.moc"
