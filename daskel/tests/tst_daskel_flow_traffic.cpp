// Traffic between two real agents on loopback, driven by raw flow requests: a UDP flow with
// the handshake and a TCP flow carry every frame at the paced rate, and a loopback flow
// returns what it receives.
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace harness;
using namespace flows;

namespace {
constexpr quint16 PORT_A = 19700; // sources
constexpr quint16 PORT_B = 19701; // sinks and loopback
constexpr quint16 UDP_SINK = 19710, UDP_SOURCE = 19711, TCP_SINK = 19712, TCP_SOURCE = 19713, LOOP = 19714;
constexpr quint32 TOKEN = 0x70C4E11;
// At these values a run lasts about 5 seconds and carries 5000 * (1200 + 56) = 6,280,000 bytes.
// The duration bounds and wait limits below are fixed numbers, so changing FRAMES or RATE means
// adjusting them too.
constexpr quint32 FRAMES = 5000, RATE = 1000, PAYLOAD = 1200;
constexpr int SILENCE_MS = 300;
} // namespace

// Agent a holds the sources and agent b the sinks and the loopback flow. The tests drive both by
// request and judge the traffic from the statistics each agent reports, not by reading the packets
// between them.
class TestDaskelFlowTraffic : public QObject
{
    Q_OBJECT

    Agent a, b;
    UdpClient client;
    // Raised before each request, so no two requests share a number; the first one sent carries
    // 11.
    quint32 tn = 10;

    Response send(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray(),
                  int timeoutMs = 3000)
    {
        return client.exchange(request(cw, ++tn, TOKEN, flow, payload), port, timeoutMs);
    }

    // The command response's status, or 1 without an answer.
    int outcome(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        Response r = send(port, cw, flow, payload);
        // A timeout and an answer other than a command response both give 1, which cannot pass for
        // success (0).
        return r.received && r.cw == 0x8F ? r.status : 1;
    }

    int setUp(quint16 port, quint32 flow, const Setup &s) { return outcome(port, 0x85, flow, s.payload()); }

    Stats stats(quint16 port, quint32 flow) { return Stats{send(port, 0x21, flow).bytes}; }

    // Reads the flow's statistics until the check holds or timeoutMs passed.
    template <typename Check>
    Stats waitFor(quint16 port, quint32 flow, Check check, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        Stats s = stats(port, flow);
        // The last reading is returned even when the check never held, so callers must still
        // compare the values. The wait can overrun timeoutMs by one pause and one exchange.
        while (!check(s) && t.elapsed() < timeoutMs) {
            QTest::qWait(200);
            s = stats(port, flow);
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(a.start({"-a", QString::number(PORT_A)}), qPrintable(a.standardError()));
        QVERIFY2(b.start({"-a", QString::number(PORT_B)}), qPrintable(b.standardError()));
        QCOMPARE(outcome(PORT_A, 0x82, 0, reservePayload("flows")), 0);
        QCOMPARE(outcome(PORT_B, 0x82, 0, reservePayload("flows")), 0);
    }

    void init() { client.drain(); }

    void udpAndTcpFlowsCarryEveryFrame()
    {
        Setup sink;
        sink.mode = Sink;
        sink.role = Server;
        sink.flags = ConnectInSetup;
        sink.payloadSize = PAYLOAD;
        sink.rate = RATE;
        sink.bindPort = UDP_SINK;
        sink.remotePort = UDP_SOURCE;
        QCOMPARE(setUp(PORT_B, 11, sink), 0);
        // Mode, role, flags, payload size and rate carry over from the UDP sink; only the layer
        // and ports differ.
        sink.layer = Tcp;
        sink.bindPort = TCP_SINK;
        sink.remotePort = TCP_SOURCE;
        QCOMPARE(setUp(PORT_B, 12, sink), 0);

        // Copied so that payload size and rate agree at both ends. The ports are mirrored below:
        // each source binds the port its sink names as remote. The sinks are already in place,
        // since a TCP connect with no listener would be refused.
        Setup source = sink;
        source.mode = Source;
        source.role = Client;
        source.flags = ConnectInSetup | StartWhenConnected;
        source.frames = FRAMES;
        source.layer = Udp;
        source.bindPort = UDP_SOURCE;
        source.remotePort = UDP_SINK;
        // Answered once the first hello is out; sourcing starts when the sink answers.
        QCOMPARE(setUp(PORT_A, 21, source), 0);
        source.layer = Tcp;
        source.bindPort = TCP_SOURCE;
        source.remotePort = TCP_SINK;
        QCOMPARE(setUp(PORT_A, 22, source), 0);

        // Both sources run at the same time, so the wait for flow 22 is short once flow 21 has
        // finished.
        for (quint32 flow : {21u, 22u}) {
            Stats tx = waitFor(
                PORT_A, flow, [](const Stats &s) { return s.txPackets() >= FRAMES; }, 20000);
            QVERIFY(tx.valid());
            QCOMPARE(tx.flow(), flow);
            QCOMPARE(tx.txPackets(), quint64(FRAMES));
            QCOMPARE(tx.txBytes(), quint64(FRAMES) * (PAYLOAD + 56));
            QCOMPARE(tx.connState(), 4u);
            // Paced at 1000 packets per second, 5000 frames take about five seconds (less the
            // time by which a busy machine delayed the first packet).
            const double seconds = double(tx.txEndNs() - tx.txStartNs()) / 1e9;
            // 5000 frames have 4999 gaps of 1 ms, so an ideal run spans 4.999 s; sending without
            // pacing would fall far below 4.5 s.
            QVERIFY2(seconds > 4.5 && seconds < 10, qPrintable(QString::number(seconds)));
        }
        for (quint32 flow : {11u, 12u}) {
            // The sources are done by now, so 3 seconds only has to cover packets still on their
            // way. The check accepts more than FRAMES; the exact comparison below then catches
            // duplicates.
            Stats rx = waitFor(
                PORT_B, flow, [](const Stats &s) { return s.rxPackets() >= FRAMES; }, 3000);
            QVERIFY(rx.valid());
            QCOMPARE(rx.bytes.size(), 724);
            QCOMPARE(rx.rxPackets(), quint64(FRAMES));
            QCOMPARE(rx.rxBytes(), quint64(FRAMES) * (PAYLOAD + 56));
            QCOMPARE(rx.lossRuns(), quint64(0));
            QCOMPARE(rx.outOfSequence(), quint64(0));
            QCOMPARE(rx.latencyCount(), quint64(FRAMES));
            QCOMPARE(rx.txPackets(), quint64(0));
        }
        QCOMPARE(stats(PORT_B, 12).established(), 1u);
        // Flow number 0 stands for all flows of the agent, here both sources, and both sinks in
        // the next request.
        QCOMPARE(outcome(PORT_A, 0x86, 0), 0);
        QCOMPARE(outcome(PORT_B, 0x86, 0), 0);
    }

    void loopbackFlowReturnsWhatItReceives()
    {
        Setup loop;
        loop.mode = Loopback;
        loop.bindPort = LOOP;
        loop.remotePort = 19715;
        QCOMPARE(setUp(PORT_B, 13, loop), 0);

        BoundUdp peer(19715);
        QVERIFY(peer.bound());
        // The sequence numbers run from 0 to 3 without a gap, which the loss check below relies
        // on. The sizes cover an odd length and a message of the 56 header bytes alone.
        const QList<QByteArray> sent = {dataMessage(8, 0x123456, 0, 100), dataMessage(1, 0x123456, 1, 3),
                                        dataMessage(2, 0x123456, 2, 1400), dataMessage(4, 0x123456, 3, 0)};
        for (const QByteArray &m : sent) {
            QVERIFY(peer.send(m, LOOP));
            quint16 from = 0;
            // Each message must come back unchanged before the next is sent, so a lost one fails
            // at its own step.
            QCOMPARE(peer.receive(2000, &from), m);
            QCOMPARE(from, LOOP);
        }
        Stats s = stats(PORT_B, 13);
        QCOMPARE(s.rxPackets(), quint64(sent.size()));
        QCOMPARE(s.loopPackets(), quint64(sent.size()));
        // 1503 payload bytes plus four headers of 56 make 1727.
        QCOMPARE(s.loopBytes(), quint64(100 + 3 + 1400 + 0 + 4 * 56));
        QCOMPARE(s.lossRuns(), quint64(0));

        // The control entry never loops data back, whatever its control word.
        QVERIFY(peer.send(dataMessage(2, 1, 0, 10), PORT_B));
        QVERIFY(peer.receive(SILENCE_MS).isEmpty());
        QCOMPARE(outcome(PORT_B, 0x86, 13), 0);
    }

    void cleanupTestCase()
    {
        // The answers are not compared, so a missing one does not keep the agents from being
        // stopped below.
        send(PORT_A, 0x84, 0);
        send(PORT_B, 0x84, 0);
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelFlowTraffic)
#include "tst_daskel_flow_traffic.moc"
