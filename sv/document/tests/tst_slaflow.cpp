/*
 * Checks how TrafficSla::flowSpec() derives the numbers of a test flow from the texts of a traffic
 * SLA. describe() loads seven texts in a fixed order, flowSpec() turns them into ports, payload
 * size, packet rate and DSCP, and the cases compare those fields. Calls with false expect fixed
 * ports; calls with true expect a random source port for data flows. Odd input such as negative
 * sizes, words in place of numbers and huge rates is covered as well.
 */
#include "slaflow.h"
#include "trafficsla.h"

#include <QtTest>

class TestSlaFlow : public QObject
{
    Q_OBJECT

    static void describe(TrafficSla &sla, const QStringList &texts)
    {
        // protocol, direction, application, codec, packetSize, targetRate, dscp
        sla.setProtocol(texts.value(0));
        sla.setDirection(texts.value(1));
        sla.setApplication(texts.value(2));
        sla.setCodec(texts.value(3));
        sla.setPacketSize(texts.value(4));
        sla.setTargetRate(texts.value(5));
        sla.setDscp(texts.value(6));
    }

private slots:
    void flowOfEachKind_data()
    {
        // Columns are matched to the row values by position and to QFETCH by name and type, so a
        // new column needs a value in each row below.
        QTest::addColumn<QStringList>("sla");
        QTest::addColumn<int>("sourcePort");
        QTest::addColumn<int>("destinationPort");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("packetRate");
        QTest::addColumn<int>("dscp");
        // The rate text is in megabits per second and the packet rate is rounded up: 0.02 gives
        // 20000 / 8 / 1460 = 1.71, so 2 packets. The payload is the packet size less 56, here 1460
        // - 56 = 1404.
        QTest::newRow("HTTP upstream")
            << QStringList{"HTTP", "Upstream", "Data", "NA", "1460", "0.02", "0"}
            << 42222 << 18180 << 1404 << 2 << 0;
        // 10000000 / 8 / 1460 is 856.2, which would be 856 if rounded to nearest; 857 proves that
        // the division rounds up.
        QTest::newRow("HTTP downstream")
            << QStringList{"HTTP", "Downstream", "Data", "NA", "1460", "10.0", "0"}
            << 45555 << 18190 << 1404 << 857 << 0;
        QTest::newRow("TCP upstream")
            << QStringList{"TCP", "Upstream", "Data", "NA", "1460", "20.00", "0"}
            << 42222 << 18180 << 1404 << 1713 << 0;
        // A loopback upstream flow uses the same port pair as the downstream data flow above, not
        // the pair of a plain upstream one.
        QTest::newRow("UDP data loopback upstream")
            << QStringList{"UDP", "LoopbackUpstream", "Data", "NA", "468", "0.02", "0"}
            << 45555 << 18190 << 412 << 6 << 0;
        QTest::newRow("G711 voice")
            << QStringList{"UDP", "LoopbackDownstream", "Voice", "G711", "210", "", "56"}
            << 9987 << 9987 << 154 << 50 << 56;
        QTest::newRow("G729 voice")
            << QStringList{"UDP", "Downstream", "Voice", "G729", "210", "", "56"}
            << 9987 << 9987 << 154 << 50 << 56;
        // Voice takes its packet rate from the codec and not from the empty rate text: 33 for
        // G723, and 50 for G711, G729 and the unnamed codec in the next row.
        QTest::newRow("G723 voice")
            << QStringList{"UDP", "Downstream", "Voice", "G723", "210", "", "56"}
            << 9987 << 9987 << 154 << 33 << 56;
        QTest::newRow("other codec voice")
            << QStringList{"UDP", "Downstream", "Voice", "NA", "210", "", "46"}
            << 9987 << 9987 << 154 << 50 << 46;
        QTest::newRow("video")
            << QStringList{"RTP", "Downstream", "Video", "MPEG-2", "1328", "", "40"}
            << 3155 << 3155 << 1272 << 180 << 40;
        // A packet smaller than the 56 bytes taken off gets a payload of 0, not -16. The rate
        // still divides by the full size: 1000000 / 8 / 40 = 3125.
        QTest::newRow("packet size 40")
            << QStringList{"TCP", "Upstream", "Data", "NA", "40", "1", ""}
            << 42222 << 18180 << 0 << 3125 << 0;
        // Zero and negative sizes must give a rate of 0, since dividing by them would yield an
        // infinite or negative packet rate.
        QTest::newRow("packet size zero")
            << QStringList{"TCP", "Upstream", "Data", "NA", "0", "1", ""}
            << 42222 << 18180 << 0 << 0 << 0;
        QTest::newRow("negative packet size")
            << QStringList{"TCP", "Upstream", "Data", "NA", "-100", "1", ""}
            << 42222 << 18180 << 0 << 0 << 0;
        QTest::newRow("negative rate")
            << QStringList{"TCP", "Upstream", "Data", "NA", "1460", "-5", ""}
            << 42222 << 18180 << 1404 << 0 << 0;
        QTest::newRow("rate not a number")
            << QStringList{"TCP", "Upstream", "Data", "NA", "1460", "fast", "x"}
            << 42222 << 18180 << 1404 << 0 << 0;
        // 300 does not fit in 8 bits; the low byte is kept, 300 - 256 = 44.
        QTest::newRow("dscp kept to 8 bits")
            << QStringList{"RTP", "Downstream", "Video", "MPEG-2", "1328", "", "300"}
            << 3155 << 3155 << 1272 << 180 << 44;
        // UDP with Video matches none of the known combinations, so both ports stay 0, yet payload
        // and packet rate are still computed from the texts.
        QTest::newRow("no flow kind")
            << QStringList{"UDP", "Downstream", "Video", "NA", "1460", "10.0", ""}
            << 0 << 0 << 1404 << 857 << 0;
        QTest::newRow("protocol is case-sensitive")
            << QStringList{"http", "Upstream", "Data", "NA", "1460", "10.0", ""}
            << 0 << 0 << 1404 << 857 << 0;
    }
    void flowOfEachKind()
    {
        QFETCH(QStringList, sla);
        QFETCH(int, sourcePort);
        QFETCH(int, destinationPort);
        QFETCH(int, payloadSize);
        QFETCH(int, packetRate);
        QFETCH(int, dscp);
        TrafficSla traffic;
        describe(traffic, sla);
        const SlaFlow flow = traffic.flowSpec(false);
        // QCOMPARE needs the same type on both sides, so the fields are cast to the int used by
        // the table columns.
        QCOMPARE(int(flow.sourcePort), sourcePort);
        QCOMPARE(int(flow.destinationPort), destinationPort);
        QCOMPARE(flow.payloadSize, payloadSize);
        QCOMPARE(int(flow.packetRate), packetRate);
        QCOMPARE(int(flow.dscp), dscp);
        QCOMPARE(flow.duration, 5u);
        QCOMPARE(flow.numFrames, 10u * flow.packetRate);
        QCOMPARE(flow.payload, 0u);
        QCOMPARE(flow.direction, sla.at(1));
    }

    void hugeRatesStayWithinThirtyTwoBits()
    {
        TrafficSla sla;
        // 1e12 megabits per second in 57-byte packets is about 2.2e15 packets per second, far
        // beyond 32 bits, so the rate has to be limited.
        describe(sla, {"UDP", "Upstream", "Data", "NA", "57", "1e12", ""});
        const SlaFlow flow = sla.flowSpec(false);
        QVERIFY(flow.packetRate > 0);
        // The product is formed in 64 bits. In 32 bits both sides could wrap alike and hide an
        // overflow; equality here means the packet rate is low enough for ten times its value to
        // fit in the frame count.
        QCOMPARE(quint64(flow.numFrames), 10ull * flow.packetRate);
    }

    void randomPortsOnlyMoveTheDataSource()
    {
        TrafficSla upstream;
        describe(upstream, {"TCP", "Upstream", "Data", "NA", "1460", "1", ""});
        TrafficSla downstream;
        describe(downstream, {"UDP", "Downstream", "Data", "NA", "1460", "1", ""});
        TrafficSla voice;
        describe(voice, {"UDP", "Downstream", "Voice", "G711", "210", "", ""});
        QSet<int> seen;
        // Repeating the calls exercises the range limits, both inclusive, and shows that
        // destination ports and the voice source port stay fixed on each pass.
        for (int i = 0; i < 200; ++i) {
            const SlaFlow up = upstream.flowSpec(true);
            const SlaFlow down = downstream.flowSpec(true);
            QVERIFY(up.sourcePort >= 32000 && up.sourcePort <= 64000);
            QVERIFY(down.sourcePort >= 32000 && down.sourcePort <= 64000);
            QCOMPARE(int(up.destinationPort), 18180);
            QCOMPARE(int(down.destinationPort), 18190);
            QCOMPARE(int(voice.flowSpec(true).sourcePort), 9987);
            seen << up.sourcePort;
        }
        // 200 draws from about 32000 ports seldom collide, so a threshold of 100 tolerates chance
        // repeats but still catches a constant or barely varying port.
        QVERIFY(seen.size() > 100);
    }
};

QTEST_GUILESS_MAIN(TestSlaFlow)
#include "tst_slaflow.moc"
