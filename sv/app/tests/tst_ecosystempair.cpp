// A device pair set up from a configuration with two host types runs both chains
// against the console emulator; each box receives exactly the lines its chain sends,
// in order, and the clean-up leaves both boxes empty and every flow number free.

#include "ecopairfixture.h"

#include "document/quantity.h"
#include "ecosystem/ecoload.h"

#include <QHostInfo>
#include <QRegularExpression>

// Compares whole transcripts: the static helpers spell out the request lines expected at each box,
// with sizes, rates and ports taken from the fixture's SLA rows, and
// pairRunsBothChainsAndCleansUp() holds them against what the emulator recorded. A change to the
// text, order or numbering of a machine's commands has to be mirrored in the helpers.
class TestEcosystemPair : public QObject
{
    Q_OBJECT

private:
    // Gives the part of the group names that depends on the computer running the test: its host
    // name without characters other than ASCII letters, digits and underscores, so "ward-pc.local"
    // gives "wardpclocal".
    static QString hostWord()
    {
        return QHostInfo::localHostName().remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    }

    static QString n(qint64 value) { return QString::number(value); }

    // What the WiFi box receives for the fixture's set-up: the machine's lines
    // (ids from 1), the session's own "quit" when it detaches, then the clean-up.
    static QStringList expectedWiFiLines(const EcoPairFixture &f, int queryCycles)
    {
        // Host types and device names lose their blanks and hyphens, so Ward-3 WiFi becomes
        // Ward3WiFi, but the address keeps its dots.
        const QString groupL = QStringLiteral("Laptop_Ward3WiFi_10.0.0.5_") + hostWord();
        const QString groupP = QStringLiteral("PatientMonitor_Ward3WiFi_10.0.0.5_") + hostWord();
        // The comparison is exact, so the run of 32 blanks is part of the expected text, as are
        // the double and trailing blanks in the flow lines below.
        const QString security =
            QStringLiteral("type=on APAuthMethod=open encryptionMethod=ccmp networkAuthMethod=psk") +
            QString(32, QLatin1Char(' ')) + QStringLiteral("keyMethod=wpa2 keyType=ascii networkKey=emulated key");
        const QString ap = QStringLiteral("'Ward4' 00:11:22:33:44:55 ");
        const EcoFlowSpec up = f.sla(0).flow;    // Laptop TCP Upstream Data
        const EcoFlowSpec voice = f.sla(2).flow; // Patient Monitor UDP Upstream Voice
        const EcoFlowSpec down = f.sla(3).flow;  // Laptop TCP Downstream Data
        // Clients are associated one at a time, each followed by getClientInfo, before any flow is
        // made. A flow group's name ends in the first number of its block: the two laptops take 7
        // and 8 upstream, 9 and 10 for the downstream ACKs, and the one monitor takes 11. Three
        // groups are created but two are started; the ACK group is left out.
        QStringList lines{
            QStringLiteral("1 list ports"),
            QStringLiteral("2 purge clients"),
            QStringLiteral("3 getClientInfo system_client"),
            QStringLiteral("4 createClientGroup ") + groupL + QStringLiteral(" 802.11a/b/g/n 2 dhcp 0.0.0.0 1.1.1.1 ") +
                ap + security + QStringLiteral(" connect=off TXPower=10"),
            QStringLiteral("5 createClientGroup ") + groupP + QStringLiteral(" 802.11a/b/g/n 1 dhcp 0.0.0.0 1.1.1.1 ") +
                ap + security + QStringLiteral(" connect=off TXPower=12"),
            QStringLiteral("6 associate ") + groupL + QStringLiteral("_0000"),
            QStringLiteral("7 getClientInfo ") + groupL + QStringLiteral("_0000"),
            QStringLiteral("8 associate ") + groupL + QStringLiteral("_0001"),
            QStringLiteral("9 getClientInfo ") + groupL + QStringLiteral("_0001"),
            QStringLiteral("10 associate ") + groupP + QStringLiteral("_0000"),
            QStringLiteral("11 getClientInfo ") + groupP + QStringLiteral("_0000"),
            QStringLiteral("12 list clients"),
            QStringLiteral("13 createEndpoint ethEndpointServer server 00:aa:bb:cc:dd:ee 10.0.0.9"),
            // Flow numbers 1 to 6 went to the Ethernet machine's flows.
            QStringLiteral("14 createFlowGroup Laptop_Ward3WiFi_upstream_TCP_Data___7 RawTCP 2 ") + groupL +
                QStringLiteral(" ethEndpointServer ") + n(up.payloadSize + 58) + QStringLiteral(" 4294967295 ") +
                n(up.packetRate) + QStringLiteral(" srcPort=") + n(up.clientPort) + QStringLiteral(" dstPort=") +
                n(up.serverPort) + QStringLiteral(" startFlow=off testConnect=off dataflow=upload  "),
            QStringLiteral(
                "15 createFlowGroup Laptop_Ward3WiFi_downstreamACK_TCP_Data___9 RawTCP 2 ethEndpointServer ") +
                groupL + QStringLiteral(" 64 4294967295 ") + n(down.packetRate) + QStringLiteral(" srcPort=") +
                n(down.serverPort) + QStringLiteral(" dstPort=") + n(down.clientPort) +
                QStringLiteral(" startFlow=off testConnect=off dataflow=download  "),
            QStringLiteral("16 createFlowGroup PatientMonitor_Ward3WiFi_upstream_UDP_Voice___11 UDP 1 ") + groupP +
                QStringLiteral(" 10.0.0.9 ") + n(voice.payloadSize + 46) +
                QStringLiteral(" 4294967295 50 srcPort=9987 "
                               "dstPort=9987 startFlow=off "
                               "testConnect=off  userPriority=7 "
                               "dscpMode=on dscp=56 cbrMode=on "),
            QStringLiteral("17 list flows"),
            QStringLiteral("18 doQoSHandshakeGroup ") + groupL,
            QStringLiteral("19 doQoSHandshakeGroup ") + groupP,
            QStringLiteral("20 startFlowGroup Laptop_Ward3WiFi_upstream_TCP_Data___7"),
            QStringLiteral("21 startFlowGroup PatientMonitor_Ward3WiFi_upstream_UDP_Voice___11"),
        };
        int id = 22;
        for (int cycle = 0; cycle < queryCycles; ++cycle) {
            lines << n(id++) + QStringLiteral(" list clients");
            lines << n(id++) + QStringLiteral(" getPortInfo p1");
        }
        lines << QStringLiteral("quit"); // the device's own session, detached
        // The downstream UDP voice flows 3 and 4 end on the WiFi device.
        lines << n(id) + QStringLiteral(" destroyFlow ___3");
        lines << n(id + 1) + QStringLiteral(" destroyFlow ___4");
        lines << n(id + 2) + QStringLiteral(" purge clients");
        lines << QStringLiteral("quit");
        return lines;
    }

    static QStringList expectedEthernetLines(const EcoPairFixture &f)
    {
        // The WiFi device's group names are needed for this box too, because the endpoints that
        // stand for its clients are named after them, with _0000 and _0001 counting the clients of
        // a group.
        const QString groupL = QStringLiteral("Laptop_Ward3WiFi_10.0.0.5_") + hostWord();
        const QString groupP = QStringLiteral("PatientMonitor_Ward3WiFi_10.0.0.5_") + hostWord();
        const EcoFlowSpec up = f.sla(0).flow;
        const EcoFlowSpec voice = f.sla(1).flow; // Laptop UDP Downstream Voice
        const EcoFlowSpec down = f.sla(3).flow;
        const QString ack = QStringLiteral("Laptop_Ward3ETH_upstreamACK_TCP_Data");
        const QString udp = QStringLiteral("Laptop_Ward3ETH_downstream_UDP_Voice");
        const QString tcp = QStringLiteral("Laptop_Ward3ETH_downstream_TCP_Data");
        // The group lines carry zeros and None in place of real figures; the flows bring their own
        // and join a group through flowGroupName.
        const QString group = QStringLiteral(" 0 None None 0 0 0 srcPort=0 dstPort=0");
        // The ACK flow keeps the port order of the upstream data it belongs to, client port first,
        // and its dataflow=upload, as in request 14 of the WiFi box. Its size is a fixed 64 and
        // does not follow the payload.
        auto ackFlow = [&](int id, int number, const QString &client) {
            return n(id) + QStringLiteral(" createFlow ") + ack + QStringLiteral("___") + n(number) +
                   QStringLiteral(" RawTCP wifiEndpointClient_") + client +
                   QStringLiteral(" test_server 64 4294967295 ") + n(up.packetRate) + QStringLiteral(" srcPort=") +
                   n(up.clientPort) + QStringLiteral(" dstPort=") + n(up.serverPort) +
                   QStringLiteral(" flowGroupName=") + ack + QStringLiteral(" dataflow=upload  ");
        };
        auto voiceFlow = [&](int id, int number, const QString &address) {
            return n(id) + QStringLiteral(" createFlow ") + udp + QStringLiteral("___") + n(number) +
                   QStringLiteral(" UDP test_server ") + address + QLatin1Char(' ') + n(voice.payloadSize + 46) +
                   QStringLiteral(" 4294967295 50 srcPort=9987 dstPort=9987 flowGroupName=") + udp +
                   QStringLiteral("  userPriority=7 dscpMode=on dscp=56 cbrMode=on ");
        };
        // Downstream turns the ports round: the server port is the source and the client port the
        // destination, the same order as in the WiFi box's downstream ACK group.
        auto tcpFlow = [&](int id, int number, const QString &client) {
            return n(id) + QStringLiteral(" createFlow ") + tcp + QStringLiteral("___") + n(number) +
                   QStringLiteral(" RawTCP test_server wifiEndpointClient_") + client + QLatin1Char(' ') +
                   n(down.payloadSize + 58) + QStringLiteral(" 4294967295 ") + n(down.packetRate) +
                   QStringLiteral(" srcPort=") + n(down.serverPort) + QStringLiteral(" dstPort=") + n(down.clientPort) +
                   QStringLiteral(" flowGroupName=") + tcp + QStringLiteral(" dataflow=download  ");
        };
        // One endpoint is made for each WiFi client, the monitor included, although no flow
        // created on this box goes to it. Requests 11 to 16 carry flow numbers 1 to 6, two for
        // each of the three groups. As on the WiFi box, the ACK group is created but not started.
        return QStringList{
            QStringLiteral("1 list ports"),
            QStringLiteral("2 purge clients"),
            QStringLiteral("3 createServer test_server dhcp 0.0.0.0 1.1.1.1"),
            QStringLiteral("4 getServerInfo test_server"),
            QStringLiteral("5 createEndpoint wifiEndpointClient_") + groupL +
                QStringLiteral("_0000 client 02:00:00:00:00:01 10.0.1.3"),
            QStringLiteral("6 createEndpoint wifiEndpointClient_") + groupL +
                QStringLiteral("_0001 client 02:00:00:00:00:02 10.0.1.4"),
            QStringLiteral("7 createEndpoint wifiEndpointClient_") + groupP +
                QStringLiteral("_0000 client 02:00:00:00:00:03 10.0.1.5"),
            QStringLiteral("8 createFlowGroup ") + ack + QStringLiteral(" RawTCP") + group,
            QStringLiteral("9 createFlowGroup ") + udp + QStringLiteral(" UDP") + group,
            QStringLiteral("10 createFlowGroup ") + tcp + QStringLiteral(" RawTCP") + group,
            ackFlow(11, 1, groupL + QStringLiteral("_0000")),
            ackFlow(12, 2, groupL + QStringLiteral("_0001")),
            voiceFlow(13, 3, QStringLiteral("10.0.1.3")),
            voiceFlow(14, 4, QStringLiteral("10.0.1.4")),
            tcpFlow(15, 5, groupL + QStringLiteral("_0000")),
            tcpFlow(16, 6, groupL + QStringLiteral("_0001")),
            QStringLiteral("17 list flows"),
            QStringLiteral("18 list flows"),
            QStringLiteral("19 startFlowGroup ") + udp,
            QStringLiteral("20 startFlowGroup ") + tcp,
            // The upstream UDP voice flow 11 ends on the Ethernet device.
            QStringLiteral("21 destroyFlow ___11"),
            QStringLiteral("22 purge clients"),
            QStringLiteral("quit"),
        };
    }

    // Lines are compared before the count, so a failure shows the first line that differs and not
    // just two sizes; qMin keeps at() in range when one list is shorter. If 21 matching lines
    // arrive where 23 are expected, the loop passes and the size check fails. A failing QCOMPARE
    // returns from this helper only: the test is marked as failed, but the caller carries on.
    static void compareLines(const QStringList &actual, const QStringList &expected)
    {
        for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
    }

private slots:
    // A further query in this test would add request lines and shift the ids after them, so the
    // expected WiFi transcript would have to change with it.
    void pairRunsBothChainsAndCleansUp()
    {
        EcoPairFixture f;
        QVERIFY(f.startDevices());
        f.startPair();
        QCOMPARE(f.requestedProfile, QStringLiteral("Ward"));
        QVERIFY(f.waitRunning());
        QTRY_VERIFY(f.notices.contains(QStringLiteral("Ecosystem Traffic: all clients are running ecosystem background "
                                                      "traffic. You may perform an assessment now.")));
        QCOMPARE(f.notices.count(QStringLiteral(
                     "Ecosystem Traffic: all clients are running ecosystem background traffic. You may perform an "
                     "assessment now.")),
                 1);
        QVERIFY(!f.console.isEmpty());
        // The Ethernet flows hold 6 single numbers, 1 to 6, and the WiFi groups hold blocks of 2,
        // 2 and 1, numbers 7 to 11.
        QCOMPARE(f.flows.inUseCount(), 11);

        // One query of each kind, answered by the running WiFi machine.
        QSignalSpy counts(&f.ecosystem, &Ecosystem::connectedClientCountQueryDone);
        QSignalSpy loads(&f.ecosystem, &Ecosystem::trafficLoadQueryDone);
        f.ecosystem.queryConnectedClientCount();
        QVERIFY(counts.wait(10000));
        const QVariantHash answer = counts.first().first().toHash();
        QCOMPARE(answer.value(QStringLiteral("device")).toString(), QStringLiteral("Ward-3 WiFi"));
        QCOMPARE(answer.value(QStringLiteral("Laptop")).toInt(), 2);
        QCOMPARE(answer.value(QStringLiteral("Patient Monitor")).toInt(), 1);
        // The load is queried after the count has been answered, which keeps list clients ahead of
        // getPortInfo in the transcript compared below.
        f.ecosystem.queryTrafficLoad();
        QVERIFY(loads.wait(10000));
        const QVariantHash load = loads.first().first().toHash();
        QCOMPARE(load.value(QStringLiteral("portType")).toString(), QStringLiteral("WiFi"));
        QVERIFY(load.value(QStringLiteral("TXIPOctetsOKRate")).toULongLong() > 0);

        f.wifi->detach();
        QVERIFY(f.waitEnded());
        QTRY_VERIFY(f.console.isEmpty());
        // The transcripts are read after the pair has ended and the boxes are empty, so that the
        // clean-up lines are in them. The 1 stands for the one list clients and the one
        // getPortInfo expected for the two queries above.
        compareLines(f.console.requestLines(QStringLiteral("wifi")), expectedWiFiLines(f, 1));
        compareLines(f.console.requestLines(QStringLiteral("ethernet")), expectedEthernetLines(f));
        QCOMPARE(f.flows.inUseCount(), 0);
        // Both machines report once; the numbers are freed once, by the last.
        QCOMPARE(f.releases.size(), 2);
        // The first machine to end hands back no numbers, because its partner's clean-up still
        // names some of them: the WiFi box is yet to be sent destroyFlow for 3 and 4.
        QVERIFY(f.releases.first().isEmpty());
        QCOMPARE(f.releases.last().size(), 9); // 6 single flows and 3 blocks

        // The Ethernet clean-up ends before the WiFi clean-up begins.
        const int ethStopped = f.notices.indexOf(QStringLiteral(
            "Ecosystem Traffic: background traffic is stopped and all clients are down for device Ward-3 ETH"));
        const int wifiStopping = f.notices.indexOf(QStringLiteral(
            "Ecosystem Traffic: stopping background traffic and disconnecting all clients for device Ward-3 WiFi..."));
        const int wifiStopped = f.notices.indexOf(QStringLiteral(
            "Ecosystem Traffic: background traffic is stopped and all clients are down for device Ward-3 WiFi"));
        // indexOf gives -1 for a missing notice, and -1 could pass the next comparison. With this
        // check first, the chain proves that all three notices are there.
        QVERIFY(ethStopped >= 0);
        QVERIFY(ethStopped < wifiStopping);
        QVERIFY(wifiStopping < wifiStopped);
    }

    // The notices show an intended load as a Quantity of bits per second prints
    // itself with the prefix Mega.
    void loadTextIsTheQuantityText()
    {
        // The values include zero, amounts below one megabit, one that is no whole number of
        // megabits (6215040) and 4294967296 * 16 = 68719476736, which does not fit in 32 bits.
        for (double bits : {0.0, 1.0, 64000.0, 6215040.0, 4294967296.0 * 16, 1e12})
            QCOMPARE(ecoLoadText(bits), Quantity(bits, Quantity::BitsPerSecond).toString(Quantity::Mega));
    }

    void intendedLoadsAreAnnounced()
    {
        EcoPairFixture f;
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning());
        // Downstream: the UDP voice group (2 clients) and the TCP data group (2 clients).
        const EcoFlowSpec voice = f.sla(1).flow;
        const EcoFlowSpec down = f.sla(3).flow;
        // Each term takes the number of clients, the packet rate and the packet size sent in the
        // flow lines: payload plus 46 for UDP, payload plus 58 for TCP. The ACK flows are not part
        // of the announced load.
        const double downstream = ecoFlowLoad(2, voice.packetRate, quint64(voice.payloadSize + 46)) +
                                  ecoFlowLoad(2, down.packetRate, quint64(down.payloadSize + 58));
        QVERIFY2(
            f.notices.contains(QStringLiteral("Ecosystem Traffic: downstream traffic for device Ward-3 ETH created - "
                                              "Intended Load: ") +
                               ecoLoadText(downstream)),
            qPrintable(f.notices.join(QLatin1Char('\n'))));
        const EcoFlowSpec up = f.sla(0).flow;
        const EcoFlowSpec upVoice = f.sla(2).flow;
        // Two laptops send data but only one monitor sends voice, hence the client count of 1 in
        // the second term.
        const double upstream = ecoFlowLoad(2, up.packetRate, quint64(up.payloadSize + 58)) +
                                ecoFlowLoad(1, upVoice.packetRate, quint64(upVoice.payloadSize + 46));
        QVERIFY(
            f.notices.contains(QStringLiteral("Ecosystem Traffic: upstream traffic for device Ward-3 WiFi created - "
                                              "Intended Load: ") +
                               ecoLoadText(upstream)));
        // Waiting after the shut-down leaves no machine running when the fixture is destroyed.
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }
};

QTEST_GUILESS_MAIN(TestEcosystemPair)
#include "tst_ecosystempair.moc"
