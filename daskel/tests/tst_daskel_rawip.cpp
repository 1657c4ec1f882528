// Raw IP flows between two real agents, in-band with the handshake and as command-line runs.
// They need the right to open raw sockets; without it the tests are skipped with a message.
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace harness;
using namespace flows;

namespace {
// Both agents run on this host at the same time, so each needs a control port of its own.
constexpr quint16 PORT_A = 19790, PORT_B = 19791;
// Kept apart from RUN_PROTOCOL because a raw socket receives the host's packets of its protocol,
// whoever they are meant for; late packets of one test could otherwise count in the other.
constexpr quint32 FLOW_PROTOCOL = 253; // "Test_2"
constexpr quint32 RUN_PROTOCOL = 252;
constexpr quint32 TOKEN = 0x12A;

// Whether this process may open a raw IPv4 socket; else the reason.
bool rawSocketsAllowed(QString *why)
{
    // Opening a raw socket is the test itself, so root, a capability or a container's limits are
    // covered without asking for each. Nothing is sent.
    int s = socket(AF_INET, SOCK_RAW, int(FLOW_PROTOCOL));
    // errno is read at once, before another call can change it.
    if (s < 0) {
        *why = QString::fromLatin1(strerror(errno));
        return false;
    }
    close(s);
    return true;
}

// Takes the number after "=" from the first line that starts with this name. A missing file or
// line gives the largest 64-bit value, which cannot be mistaken for the expected 0 or 100.
quint64 reportValue(const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return quint64(-1);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name.toLatin1()))
            return line.split('=').value(1).trimmed().toULongLong();
    return quint64(-1);
}
} // namespace

class TestDaskelRawIp : public QObject
{
    Q_OBJECT

    UdpClient client;
    // Raised before each request, so the first one carries 2 and requests to either agent get
    // different numbers.
    quint32 tn = 1;

    Response send(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        return client.exchange(request(cw, ++tn, TOKEN, flow, payload), port, 3000);
    }

    // The command response's status, or 1 without an answer.
    int outcome(quint16 port, quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        Response r = send(port, cw, flow, payload);
        // An answer other than a command response counts as a failure too. Callers compare with 0,
        // so 1 is enough to fail them.
        return r.received && r.cw == 0x8F ? r.status : 1;
    }

private slots:
    void initTestCase()
    {
        QString why;
        // A QSKIP in initTestCase() skips the whole class, so the tests below need no check of
        // their own.
        if (!rawSocketsAllowed(&why))
            QSKIP(qPrintable("raw IP sockets cannot be opened here (" + why +
                             "); the raw IP tests need root or CAP_NET_RAW"));
    }

    void inBandFlowWithHandshake()
    {
        Agent a, b;
        QVERIFY(a.start({"-a", QString::number(PORT_A)}));
        QVERIFY(b.start({"-a", QString::number(PORT_B)}));
        // Both agents are reserved first, with the token that send() puts into the later requests
        // as well.
        QCOMPARE(outcome(PORT_A, 0x82, 0, reservePayload("raw")), 0);
        QCOMPARE(outcome(PORT_B, 0x82, 0, reservePayload("raw")), 0);
        Setup sink;
        sink.mode = Sink;
        sink.role = Server;
        sink.layer = Ip;
        // Raw IP has no ports, so this field carries the protocol number, as -a does on the
        // command line.
        sink.bindPort = FLOW_PROTOCOL;
        sink.flags = ConnectInSetup;
        sink.payloadSize = 100;
        sink.rate = 500;
        QCOMPARE(outcome(PORT_B, 0x85, 31, sink.payload()), 0);
        // The server side is set up before the client exists and reports state 1. After the
        // handshake and the traffic the same flow reports 4.
        QCOMPARE(Stats{send(PORT_B, 0x21, 31).bytes}.connState(), 1u);

        // Copying the sink keeps protocol, payload size and rate equal on both sides; what follows
        // changes just what makes this the sending end.
        Setup source = sink;
        source.mode = Source;
        source.role = Client;
        // The source starts by itself once connected, so the test sends no separate start request.
        source.flags = ConnectInSetup | StartWhenConnected;
        source.frames = 500;
        QCOMPARE(outcome(PORT_A, 0x85, 32, source.payload()), 0);

        QElapsedTimer t;
        t.start();
        Stats tx{send(PORT_A, 0x21, 32).bytes};
        // Polls until the frames are out or 10 seconds have passed. On a timeout the comparison
        // below fails and shows how far the flow got.
        while (tx.txPackets() < 500 && t.elapsed() < 10000) {
            QTest::qWait(200);
            tx = Stats{send(PORT_A, 0x21, 32).bytes};
        }
        QCOMPARE(tx.txPackets(), quint64(500));
        // The receiver may count the last packets a little after the sender reports them, so this
        // comparison is retried.
        QTRY_COMPARE(Stats{send(PORT_B, 0x21, 31).bytes}.rxPackets(), quint64(500));
        Stats rx{send(PORT_B, 0x21, 31).bytes};
        // Each packet counts 156 bytes, the 100 of payload and 56 more, which makes 78000 for 500
        // packets.
        QCOMPARE(rx.rxBytes(), quint64(500 * 156));
        QCOMPARE(rx.lossRuns(), quint64(0));
        QCOMPARE(rx.outOfSequence(), quint64(0));
        QCOMPARE(rx.connState(), 4u);
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }

    void commandLineRuns()
    {
        Agent sink, source;
        // The sink starts first so that no packet is lost. Its -l counts bytes: 64 of payload and
        // 56 more make 120 per packet, so 12000 bytes are reached with packet 100.
        QVERIFY(sink.start({"-b", "IP", "-a", QString::number(RUN_PROTOCOL), "-m", "sink", "-l",
                            QString::number(100 * 120), "-w", "sink.txt"}));
        // For the source -l counts packets. run() returns when it has sent all 100 and ended by
        // itself.
        QCOMPARE(source.run({"-b", "IP", "-a", QString::number(RUN_PROTOCOL), "-m", "source", "-t", "127.0.0.1", "-r",
                             "1000", "-s", "64", "-l", "100", "-w", "source.txt"}),
                 0);
        QVERIFY(source.standardError().contains("Finished sourcing traffic - exiting"));
        // The sink is not stopped from here: reaching its byte limit must end it.
        QVERIFY(sink.process().waitForFinished(5000));
        QVERIFY(sink.standardError().contains("Finished sinking traffic - exiting"));
        // The relative names given to -w end up in each agent's own working folder.
        QCOMPARE(reportValue(source.workDir() + "/source.txt", "TX Data Packets"), quint64(100));
        QCOMPARE(reportValue(sink.workDir() + "/sink.txt", "RX Data Packets"), quint64(100));
        QCOMPARE(reportValue(sink.workDir() + "/sink.txt", "RX OOSEQ Pkt Num"), quint64(0));
    }
};

QTEST_GUILESS_MAIN(TestDaskelRawIp)
#include "tst_daskel_rawip.moc"
