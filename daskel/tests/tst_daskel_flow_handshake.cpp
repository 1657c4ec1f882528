// Two agents on their own loopback addresses (as two hosts whose answers may leave from
// another address than the one a hello went to) find each other with the handshake in
// both directions, over UDP and raw IP, and carry every frame of a paced run.
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace harness;
using namespace flows;

namespace {
constexpr quint16 PORT_A = 19540, PORT_B = 19541;
constexpr const char *HOST_A = "127.0.0.2";
constexpr const char *HOST_B = "127.0.0.3";
constexpr quint32 TOKEN = 0x4A5D;
constexpr quint32 FRAMES = 3000, RATE = 1000, PAYLOAD = 200;

// Whether this process may open a raw IPv4 socket; else the reason.
bool rawSocketsAllowed(QString *why)
{
    int s = socket(AF_INET, SOCK_RAW, 253);
    if (s < 0) {
        *why = QString::fromLatin1(strerror(errno));
        return false;
    }
    close(s);
    return true;
}
} // namespace

class TestDaskelFlowHandshake : public QObject
{
    Q_OBJECT

    Agent a, b;
    UdpClient toA, toB;
    quint32 tn = 1;

    UdpClient &client(quint16 port) { return port == PORT_A ? toA : toB; }

    Response send(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        return client(port).exchange(request(cw, ++tn, TOKEN, flow, payload), port, 3000);
    }

    // The command response's status, or 1 without an answer.
    int outcome(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        Response r = send(port, cw, flow, payload);
        return r.received && r.cw == 0x8F ? r.status : 1;
    }

    Stats stats(quint16 port, quint32 flow) { return Stats{send(port, 0x21, flow).bytes}; }

    Stats waitForRx(quint16 port, quint32 flow, quint64 packets, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        Stats s = stats(port, flow);
        while (s.rxPackets() < packets && t.elapsed() < timeoutMs) {
            QTest::qWait(200);
            s = stats(port, flow);
        }
        return s;
    }

    static Setup sinkServer(quint32 layer, quint32 bindPort, const char *remote, quint32 remotePort)
    {
        Setup s;
        s.mode = Sink;
        s.role = Server;
        s.layer = layer;
        s.flags = ConnectInSetup;
        s.bindPort = bindPort;
        s.remote = QHostAddress(QString::fromLatin1(remote));
        s.remotePort = remotePort;
        s.payloadSize = PAYLOAD;
        s.rate = RATE;
        return s;
    }

    static Setup sourceClient(quint32 layer, quint32 bindPort, const char *remote, quint32 remotePort)
    {
        Setup s = sinkServer(layer, bindPort, remote, remotePort);
        s.mode = Source;
        s.role = Client;
        s.flags = ConnectInSetup | StartWhenConnected;
        s.frames = FRAMES;
        return s;
    }

private slots:
    void initTestCase()
    {
        toA.setTargetHost(HOST_A);
        toB.setTargetHost(HOST_B);
        QVERIFY2(a.start({"-a", QString::number(PORT_A), "-i", HOST_A, "-n", "PA"}), qPrintable(a.standardError()));
        QVERIFY2(b.start({"-a", QString::number(PORT_B), "-i", HOST_B, "-n", "PB"}), qPrintable(b.standardError()));
        QCOMPARE(outcome(PORT_A, 0x82, 0, reservePayload("handshake")), 0);
        QCOMPARE(outcome(PORT_B, 0x82, 0, reservePayload("handshake")), 0);
    }

    void bothWaysBetweenTwoAddresses_data()
    {
        QTest::addColumn<quint32>("layer");
        // Flow ports: A's source and B's sink, then B's source and A's sink. Raw IP flows name
        // an IP protocol instead; each direction has its own, and no other test uses them (a raw
        // socket sees every packet of its protocol on the host).
        QTest::addColumn<quint32>("abSource");
        QTest::addColumn<quint32>("abSink");
        QTest::addColumn<quint32>("baSource");
        QTest::addColumn<quint32>("baSink");
        QTest::newRow("udp") << quint32(Udp) << 19542u << 19543u << 19544u << 19545u;
        QTest::newRow("raw ip") << quint32(Ip) << 244u << 244u << 245u << 245u;
    }

    void bothWaysBetweenTwoAddresses()
    {
        QFETCH(quint32, layer);
        QFETCH(quint32, abSource);
        QFETCH(quint32, abSink);
        QFETCH(quint32, baSource);
        QFETCH(quint32, baSink);
        QString why;
        if (layer == Ip && !rawSocketsAllowed(&why))
            QSKIP(qPrintable("raw IP sockets cannot be opened here (" + why + "); this row needs root or CAP_NET_RAW"));

        // Sinks first: they listen for the hellos; then the sources, answered at once.
        QCOMPARE(outcome(PORT_B, 0x85, 11, sinkServer(layer, abSink, HOST_A, abSource).payload()), 0);
        QCOMPARE(outcome(PORT_A, 0x85, 21, sinkServer(layer, baSink, HOST_B, baSource).payload()), 0);
        QCOMPARE(outcome(PORT_A, 0x85, 12, sourceClient(layer, abSource, HOST_B, abSink).payload()), 0);
        QCOMPARE(outcome(PORT_B, 0x85, 22, sourceClient(layer, baSource, HOST_A, baSink).payload()), 0);

        // 3000 frames at 1000 per second each way: about three seconds.
        const quint64 bytes = quint64(FRAMES) * (PAYLOAD + 56);
        for (auto [port, flow] : {std::pair{PORT_B, 11u}, std::pair{PORT_A, 21u}}) {
            Stats rx = waitForRx(port, flow, FRAMES, 20000);
            QVERIFY(rx.valid());
            QCOMPARE(rx.rxPackets(), quint64(FRAMES));
            QCOMPARE(rx.rxBytes(), bytes);
            QCOMPARE(rx.lossRuns(), quint64(0));
            QCOMPARE(rx.outOfSequence(), quint64(0));
            QCOMPARE(rx.connState(), 4u);
        }
        for (auto [port, flow] : {std::pair{PORT_A, 12u}, std::pair{PORT_B, 22u}}) {
            Stats tx = stats(port, flow);
            QCOMPARE(tx.txPackets(), quint64(FRAMES));
            QCOMPARE(tx.txBytes(), bytes);
            QCOMPARE(tx.connState(), 4u);
        }
        QVERIFY(a.standardError().contains("handle_pkt: CTL_LEARNING called for flow_id(12)\n"));
        QVERIFY(a.standardError().contains("flow_connect:client: Connected flow_id(12)\n"));
        QVERIFY(b.standardError().contains("flow_connect:client: Connected flow_id(22)\n"));
        QCOMPARE(outcome(PORT_A, 0x86, 0), 0);
        QCOMPARE(outcome(PORT_B, 0x86, 0), 0);
    }

    void cleanupTestCase()
    {
        outcome(PORT_A, 0x84, 0);
        outcome(PORT_B, 0x84, 0);
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelFlowHandshake)
#include "tst_daskel_flow_handshake.moc"
