// Flow set-up on a real agent: its refusals, the limit of 40 flows, the handshake towards a
// silent peer and towards one that answers from another address, a refused TCP connect,
// DSCP marking on the wire, and what disconnect and destroy leave of a flow.
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/ip.h>

using namespace harness;
using namespace flows;

namespace {
constexpr quint16 PORT = 19720;
constexpr quint16 PEER = 19721; // the test's end of a flow
constexpr quint16 OTHER_PEER = 19722;
constexpr quint16 FLOW_PORT = 19723; // the agent's end
constexpr quint16 FIRST_OF_41 = 19730;
constexpr quint32 TOKEN = 0x5E7C0DE;
constexpr int SILENCE_MS = 300;
constexpr int SECOND_ANSWER_MS = 100; // how long a second answer to one request is waited for

qint64 wallClockMs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads one datagram within timeoutMs, with its arrival time (kernel stamp, ms of the wall
// clock); an empty array when none came.
QByteArray stampedReceive(int fd, int timeoutMs, qint64 *stamp)
{
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return QByteArray();
    char data[2048];
    char control[256];
    iovec iov = {data, sizeof data};
    msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(fd, &msg, 0);
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
            timeval tv;
            memcpy(&tv, CMSG_DATA(c), sizeof tv);
            *stamp = qint64(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
        }
    return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

// Reads the hellos that come within timeoutMs of each other; their arrival times go to the list.
void collectHellos(BoundUdp &peer, int timeoutMs, QList<qint64> &arrivals)
{
    qint64 stamp = 0;
    for (Learning hello{stampedReceive(peer.fd(), timeoutMs, &stamp)}; !hello.bytes.isEmpty();
         hello = Learning{stampedReceive(peer.fd(), timeoutMs, &stamp)}) {
        QVERIFY(hello.valid());
        QCOMPARE(hello.type(), 1u);
        QCOMPARE(onesSum(hello.bytes), quint16(0x3704));
        arrivals << stamp;
    }
}

// A CTL_LEARNING message of the given type, as the other end of a flow sends it.
QByteArray learning(quint32 type, quint32 flowId)
{
    QByteArray m = request(0x8B, 0, 0, 0, QByteArray(72, '\0'));
    m.chop(16);
    for (int i = 0; i < 3; ++i)
        m[1 + i] = char(flowId >> (8 * i));
    putBe32(m, 52, type);
    return m + QByteArray(12, '\0');
}
} // namespace

class TestDaskelFlowSetup : public QObject
{
    Q_OBJECT

    Agent agent;
    UdpClient client;
    quint32 tn = 100;

    QByteArray setUpRequest(quint32 flow, const Setup &s) { return request(0x85, ++tn, TOKEN, flow, s.payload()); }

    int outcome(const QByteArray &datagram, int timeoutMs = 2000)
    {
        Response r = client.exchange(datagram, PORT, timeoutMs);
        return r.received ? r.status : 1;
    }

    int setUp(quint32 flow, const Setup &s) { return outcome(setUpRequest(flow, s)); }

    int send(quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        return outcome(request(cw, ++tn, TOKEN, flow, payload));
    }

    Stats stats(quint32 flow) { return Stats{client.exchange(request(0x21, ++tn, TOKEN, flow), PORT).bytes}; }

    static Setup sink(quint16 bindPort)
    {
        Setup s;
        s.mode = Sink;
        s.bindPort = bindPort;
        s.remotePort = PEER;
        return s;
    }

    static Setup clientSource(quint16 bindPort, quint16 remotePort)
    {
        Setup s;
        s.mode = Source;
        s.role = Client;
        s.flags = ConnectInSetup | StartWhenConnected;
        s.bindPort = bindPort;
        s.remotePort = remotePort;
        s.payloadSize = 101; // an odd packet length
        s.rate = 50;
        s.frames = 5;
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(agent.start({"-a", QString::number(PORT)}), qPrintable(agent.standardError()));
        QCOMPARE(outcome(request(0x82, ++tn, TOKEN, 0, reservePayload("setup"))), 0);
    }

    void init() { client.drain(); }

    void cleanup() { QCOMPARE(send(0x86, 0), 0); }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<quint32>("flow");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sysErrno");

        auto source = [](quint32 layer, quint32 payloadSize, quint32 rate, quint32 frames) {
            Setup s = sink(FLOW_PORT);
            s.mode = Source;
            s.layer = layer;
            s.payloadSize = payloadSize;
            s.rate = rate;
            s.frames = frames;
            return s.payload();
        };
        QTest::newRow("source at rate 0") << source(Udp, 64, 0, 10) << 5u << -811 << 0;
        QTest::newRow("source of 0 frames") << source(Udp, 64, 10, 0) << 5u << -811 << 0;
        QTest::newRow("UDP payload 2400") << source(Udp, 2400, 10, 10) << 5u << 0 << 0;
        QTest::newRow("UDP payload 2401") << source(Udp, 2401, 10, 10) << 5u << -811 << 0;
        QTest::newRow("TCP payload 1404") << source(Tcp, 1404, 10, 10) << 5u << 0 << 0;
        QTest::newRow("TCP payload 1405") << source(Tcp, 1405, 10, 10) << 5u << -811 << 0;
        // 1456 bytes 2 949 840 times a second is 4 294 967 040 bytes: just fits 32 bits.
        QTest::newRow("byte rate 4294967040") << source(Udp, 1400, 2949840, 10) << 5u << 0 << 0;
        QTest::newRow("byte rate 4294968496") << source(Udp, 1400, 2949841, 10) << 5u << -811 << 0;
        QTest::newRow("sink byte rate above 2^32") << [] {
            Setup s = sink(FLOW_PORT);
            s.payloadSize = 2400;
            s.rate = 2000000;
            return s.payload();
        }() << 5u << -811 << 0;

        Setup s = sink(FLOW_PORT);
        QTest::newRow("plain sink") << s.payload() << 5u << 0 << 0;
        QTest::newRow("flow number 0") << s.payload() << 0u << -811 << 0;
        QTest::newRow("payload of 60 bytes") << s.payload().left(60) << 5u << -811 << 0;
        s.mode = 0;
        QTest::newRow("traffic mode 0") << s.payload() << 5u << -811 << 0;
        s = sink(FLOW_PORT);
        s.layer = 5;
        QTest::newRow("layer 5") << s.payload() << 5u << -820 << 0;
        s = sink(FLOW_PORT);
        s.index = 33;
        QTest::newRow("interface 33") << s.payload() << 5u << -811 << 0;
        s = sink(FLOW_PORT);
        s.remotePort = 0;
        QTest::newRow("remote port 0") << s.payload() << 5u << -811 << 0;
        QByteArray v6 = sink(FLOW_PORT).payload();
        putBe32(v6, 20, 16);
        QTest::newRow("IPv6 address") << v6 << 5u << -811 << 0;
        QTest::newRow("bind port in use") << sink(PORT).payload() << 5u << -814 << int(EADDRINUSE);
    }

    void refusals()
    {
        QFETCH(QByteArray, payload);
        QFETCH(quint32, flow);
        QFETCH(int, status);
        QFETCH(int, sysErrno);
        Response r = client.exchange(request(0x85, ++tn, TOKEN, flow, payload), PORT);
        QVERIFY(r.received);
        QCOMPARE(r.cw, 0x8Fu);
        QCOMPARE(r.status, status);
        QCOMPARE(r.sysErrno, sysErrno);
        QVERIFY(client.receive(SECOND_ANSWER_MS).isEmpty()); // one answer
    }

    void fortyFlowsAtMost()
    {
        for (quint32 i = 0; i < 40; ++i)
            QCOMPARE(setUp(100 + i, sink(quint16(FIRST_OF_41 + i))), 0);
        QCOMPARE(setUp(140, sink(FIRST_OF_41 + 40)), -815);
        // A set-up for a flow already in place replaces it.
        QCOMPARE(setUp(139, sink(FIRST_OF_41 + 40)), 0);
        QCOMPARE(send(0x86, 100), 0);
        QCOMPARE(setUp(140, sink(FIRST_OF_41)), 0);
        QCOMPARE(send(0x86, 140), 0);
        QCOMPARE(send(0x86, 140), -812);
    }

    // The set-up is answered once the first hello is out; the hellos go on from the timers,
    // eight of them 100 ms apart, and the flow's connection state tells how it ended.
    void silentPeerIsAnsweredAtOnceAndGivenUpAfterEightHellos()
    {
        BoundUdp peer(PEER);
        QVERIFY(peer.bound());
        const QByteArray setup = setUpRequest(7, clientSource(FLOW_PORT, PEER));
        QVERIFY(client.send(setup, PORT));
        qint64 answered = 0, first = 0;
        Response r = parse(stampedReceive(client.fd(), 2000, &answered));
        QVERIFY(r.received);
        QCOMPARE(r.cw, 0x8Fu);
        QCOMPARE(r.tn, tn);
        QCOMPARE(r.status, 0);
        Learning hello{stampedReceive(peer.fd(), 2000, &first)};
        QVERIFY(hello.valid());
        QCOMPARE(hello.type(), 1u);
        QCOMPARE(hello.flowId(), 7u);
        QCOMPARE(hello.bindPort(), quint32(FLOW_PORT));
        // Answered right after the first hello, long before the second was due.
        QVERIFY2(answered - first < 100, qPrintable(QString::number(answered - first)));
        QList<qint64> arrivals{first};
        // A repeat of the set-up (its answer was lost) gets the same answer again.
        QVERIFY(client.send(setup, PORT));
        Response again = parse(client.receive(2000));
        QCOMPARE(again.status, 0);
        QCOMPARE(again.tn, tn);

        QCOMPARE(stats(7).connState(), 2u);

        qint64 givenUpSeen = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 4000 && givenUpSeen == 0) {
            collectHellos(peer, 0, arrivals);
            if (stats(7).connState() == 0)
                givenUpSeen = wallClockMs();
            else
                QTest::qWait(20);
        }
        collectHellos(peer, SILENCE_MS, arrivals);
        QCOMPARE(arrivals.size(), 8);
        for (int i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= 90, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
        // The eighth hello's retry gives up: about 800 ms after the first hello.
        QVERIFY(givenUpSeen != 0);
        const qint64 givenUpAfter = givenUpSeen - arrivals.first();
        QVERIFY2(givenUpAfter >= 790 && givenUpAfter < 3000, qPrintable(QString::number(givenUpAfter)));
        QVERIFY(
            agent.waitForError("flow_connect:client: Connection attempt exceeded maximum attempts(8) for flow_id 7\n"));
        // No second answer for the set-up.
        QVERIFY(client.receive(SILENCE_MS).isEmpty());
        Stats s = stats(7);
        QCOMPARE(s.connState(), 0u);
        QCOMPARE(s.txPackets(), quint64(0));
    }

    // The first answer to an outstanding hello connects the client whatever its source (a
    // multi-homed peer or address translation); that source becomes the flow's peer.
    void firstAnswerFromAnySourceConnects()
    {
        BoundUdp peer(PEER), otherAddress(OTHER_PEER, "127.0.0.9");
        QVERIFY(peer.bound() && otherAddress.bound());
        QCOMPARE(setUp(8, clientSource(FLOW_PORT, PEER)), 0);
        QVERIFY(Learning{peer.receive(2000)}.valid());

        QVERIFY(otherAddress.send(learning(3, 8), FLOW_PORT));
        // Sourcing started on connection: five data packets of 157 bytes, in sequence, to
        // where the answer came from.
        for (int seq = 0; seq < 5; ++seq) {
            QByteArray d = otherAddress.receive(2000);
            QCOMPARE(d.size(), 157);
            QCOMPARE(uchar(d[0]), uchar(0xDD));
            QCOMPARE(be32(d, 28), 8u);
            QCOMPARE(be32(d, 20), 101u);
            QCOMPARE(uchar(d[4]), uchar(seq));
            QCOMPARE(d.mid(44, 8).toHex(), QByteArray("0102030401020304"));
            QCOMPARE(onesSum(d), quint16(0x3704));
            // A later answer, also from the set-up's own peer, changes nothing.
            if (seq == 0)
                QVERIFY(peer.send(learning(3, 8), FLOW_PORT));
        }
        QTRY_COMPARE(stats(8).txPackets(), quint64(5));
        QCOMPARE(stats(8).connState(), 4u);
        // No more hellos, and nothing went to the set-up's peer after the answer.
        QByteArray late = peer.receive(SILENCE_MS);
        QVERIFY2(late.isEmpty() || be32(late, 28) == 0x8B, "data went to the set-up's peer");
        QVERIFY(peer.receive(SILENCE_MS).isEmpty());
        // The set-up was answered once.
        QVERIFY(client.receive(SILENCE_MS).isEmpty());
    }

    // An answer while no hello is outstanding (a server, or a flow not set up to connect)
    // connects nothing.
    void answerWithoutHelloIsIgnored()
    {
        BoundUdp peer(PEER), stranger(OTHER_PEER);
        Setup s = clientSource(FLOW_PORT, PEER);
        s.flags = 0; // connected at once, no handshake
        QCOMPARE(setUp(13, s), 0);
        QCOMPARE(stats(13).connState(), 4u);
        QVERIFY(stranger.send(learning(3, 13), FLOW_PORT));
        QCOMPARE(send(0x11, 13, QByteArray(80, '\0')), 0);
        QCOMPARE(be32(peer.receive(2000), 28), 8u);
        QVERIFY(stranger.receive(SILENCE_MS).isEmpty());
    }

    // A TCP client whose connection is refused gets its set-up answered with the socket error,
    // and leaves no flow behind: its repeat and a new set-up are answered again.
    void refusedTcpConnectIsAnsweredAndLeavesNoFlow()
    {
        Setup s = clientSource(FLOW_PORT, PEER); // nothing listens on PEER
        s.layer = Tcp;
        const QByteArray setup = setUpRequest(14, s);
        Response r = client.exchange(setup, PORT);
        QVERIFY(r.received);
        QCOMPARE(r.status, -814);
        QCOMPARE(r.sysErrno, ECONNREFUSED);
        QCOMPARE(parse(client.exchange(setup, PORT).bytes).status, -814);
        QCOMPARE(send(0x86, 14), -812);
        QCOMPARE(setUp(14, s), -814);
        QCOMPARE(send(0x86, 14), -812);
    }

    void serverTakesItsPeerFromTheHello()
    {
        Setup server = sink(FLOW_PORT);
        server.role = Server;
        server.flags = ConnectInSetup;
        server.remotePort = OTHER_PEER; // the hello's sender counts, not the set-up's address
        QCOMPARE(setUp(9, server), 0);
        QCOMPARE(stats(9).connState(), 1u);
        BoundUdp peer(PEER);
        QVERIFY(peer.send(learning(1, 55), FLOW_PORT));
        Learning answer{peer.receive(2000)};
        QVERIFY(answer.valid());
        QCOMPARE(answer.type(), 3u);
        QCOMPARE(answer.flowId(), 9u);
        QCOMPARE(stats(9).connState(), 4u);
        // A hello to the control entry changes nothing and is not answered.
        QVERIFY(peer.send(learning(1, 9), PORT));
        QVERIFY(peer.receive(SILENCE_MS).isEmpty());
        // CTL_LISTEN on a UDP flow gets no answer.
        QCOMPARE(outcome(request(0x89, ++tn, TOKEN, 9), SILENCE_MS), 1);
    }

    void dscpMarksTheSourcesPackets()
    {
        BoundUdp peer(PEER);
        int on = 1;
        QCOMPARE(setsockopt(peer.fd(), IPPROTO_IP, IP_RECVTOS, &on, sizeof on), 0);
        Setup s = sink(FLOW_PORT);
        s.mode = Source;
        s.flags = StartWhenConnected; // no handshake: a UDP flow is connected at once
        s.payloadSize = 64;
        s.rate = 100;
        s.frames = 1;
        s.dscp = 46;
        QCOMPARE(setUp(10, s), 0);

        char data[2048];
        char control[256];
        iovec iov = {data, sizeof data};
        msghdr msg = {};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        pollfd p = {peer.fd(), POLLIN, 0};
        QVERIFY(poll(&p, 1, 2000) == 1);
        QCOMPARE(recvmsg(peer.fd(), &msg, 0), ssize_t(120));
        int tos = -1;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS)
                tos = *reinterpret_cast<unsigned char *>(CMSG_DATA(c));
        QCOMPARE(tos, 184);
    }

    // A source without a rate limit keeps its ticks due back to back; requests are still
    // answered between them.
    void requestsAreAnsweredWhileASourceRunsFlatOut()
    {
        BoundUdp peer(PEER); // never read: what it cannot hold, it drops
        Setup s = sink(FLOW_PORT);
        s.mode = Source;
        s.flags = StartWhenConnected;
        s.payloadSize = 64;
        s.rate = 30000000;
        s.frames = 100000000;
        QCOMPARE(setUp(12, s), 0);
        quint64 before = 0;
        for (int i = 0; i < 5; ++i) {
            Stats st = stats(12);
            QVERIFY(st.valid());
            QVERIFY(st.txPackets() > before);
            before = st.txPackets();
            QTest::qWait(50);
        }
        QCOMPARE(send(0x12, 12), 0);
        const quint64 stopped = stats(12).txPackets();
        QTest::qWait(100);
        QCOMPARE(stats(12).txPackets(), stopped);
    }

    void disconnectKeepsStatisticsDestroyClearsThem()
    {
        QCOMPARE(setUp(11, sink(FLOW_PORT)), 0);
        BoundUdp peer(PEER);
        for (int seq = 0; seq < 3; ++seq)
            QVERIFY(peer.send(dataMessage(8, 0xABCDEF, quint8(seq), 20), FLOW_PORT));
        QTRY_COMPARE(stats(11).rxPackets(), quint64(3));
        QCOMPARE(send(0x88, 11), 0);
        QCOMPARE(stats(11).rxPackets(), quint64(3));
        QCOMPARE(send(0x86, 11), 0);
        // The flow is gone: neither its number nor the flow id it received finds an entry,
        // so the control entry's record answers.
        QCOMPARE(stats(0xABCDEF).rxPackets(), quint64(0));
        QCOMPARE(send(0x88, 11), -812);
        QCOMPARE(send(0x11, 11, QByteArray(80, '\0')), -812);
        QCOMPARE(send(0x12, 11), -812);
    }

    void cleanupTestCase()
    {
        QCOMPARE(outcome(request(0x84, ++tn)), 0);
        QCOMPARE(agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelFlowSetup)
#include "tst_daskel_flow_setup.moc"
