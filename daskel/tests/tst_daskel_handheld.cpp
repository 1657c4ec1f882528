// The handheld agent: its settings from "ambagent.conf", its version field and capabilities,
// its interface table of at most four interfaces filled once per enumeration, its refusals
// of WLAN and driver queries, and its logs on standard output.
#include "agent_harness.h"
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QSaveFile>
#include <QtTest>

using namespace harness;

namespace {

// Starts the handheld agent as a separate process and checks it from outside, through its answers
// to UDP requests and the lines on its standard output. The set-up slot writes a radio description
// and a configuration file, works out which interface names to expect and waits until the agent
// runs. The test slots share that one process, the client and the request counter, and Qt Test
// runs them in declaration order. That order matters: the status slot sends the reservation with
// TOKEN, which later slots send too, and the loopback slot gives its flow back before another slot
// fills the entries.
constexpr quint16 PORT = 19640;
// The first eight flows bind 19641 to 19648 and flow 208 binds 19649; 19650 serves only as their
// remote port.
constexpr quint16 FIRST_FLOW_PORT = 19641; // to 19650
constexpr quint16 LOOP_PORT = 19651;
constexpr quint16 LOOP_PEER = 19652;
constexpr quint32 TOKEN = 0x4848;

// A radio, the USB link to the desktop and four wired adapters: more than the table holds.
const char *kAdapters = "[adapter hhradio]\nmac = 02:00:00:00:50:01\nipv4 = 10.50.0.1\nssid = lab\n"
                        "[adapter RNDISFN1]\nwireless = no\nmac = 02:00:00:00:50:02\nipv4 = 169.254.2.2\n"
                        "[adapter hhwired1]\nwireless = no\nmac = 02:00:00:00:50:03\nipv4 = 10.50.1.1\n"
                        "[adapter hhwired2]\nwireless = no\nmac = 02:00:00:00:50:04\noper = down\n"
                        "[adapter hhwired3]\nwireless = no\nmac = 02:00:00:00:50:05\nipv4 = 10.50.3.1\n"
                        "[adapter hhwired4]\nwireless = no\nmac = 02:00:00:00:50:06\nipv4 = 10.50.4.1\n";

// One datagram and the type-of-service byte it arrived with; -1 when none came.
int receiveTos(int sock, int timeoutMs)
{
    // A timeout and a poll error both end in -1, which no type-of-service byte (0 to 255) can
    // equal.
    pollfd p = {sock, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return -1;
    char data[4096];
    char control[CMSG_SPACE(sizeof(int))];
    iovec iov = {data, sizeof data};
    msghdr m = {};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    // recvmsg needs the buffer's size here on entry and overwrites it with the length of the
    // control data it delivered.
    m.msg_controllen = sizeof control;
    if (recvmsg(sock, &m, 0) < 0)
        return -1;
    // The byte arrives as a control message only when IP_RECVTOS is set on the socket; without it
    // the loop finds nothing and the result is -1.
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS)
            return *reinterpret_cast<const unsigned char *>(CMSG_DATA(c));
    return -1;
}

// Reads a text field whose 32-bit length is stored elsewhere in the datagram, as with the name at
// 48 and its length at 176. mid() cuts at the end of the array, so a short answer yields a shorter
// text and a failed comparison.
QByteArray text(const QByteArray &d, int offset, int lengthOffset)
{
    return d.mid(offset, int(be32(d, lengthOffset)));
}

} // namespace

class TestDaskelHandheld : public QObject
{
    Q_OBJECT

    Agent agent;
    UdpClient client;
    // Incremented before each request, so no two requests of a run carry the same number; the
    // first one sent is 11.
    quint32 tn = 10;
    QStringList listed; // names the table should hold, in order

    Response ask(quint32 cw, const QByteArray &payload = QByteArray())
    {
        client.drain();
        return client.exchange(request(cw, ++tn, TOKEN, 0, payload), PORT);
    }

    // Searches all output collected so far, so a line printed before the call satisfies it at
    // once. It cannot tell a second occurrence of the same line from the first.
    bool waitForOutput(const QString &line, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!agent.standardOutput().contains(line)) {
            // An agent that has exited will print nothing more, so the wait ends early instead of
            // running to the timeout.
            if (t.elapsed() > timeoutMs || agent.process().state() == QProcess::NotRunning)
                return false;
            // Serves as the pause between looks and also lets QProcess read the pipes, since no
            // event loop runs here.
            agent.process().waitForFinished(20);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        const QString sim = agent.workDir() + "/radio.txt";
        QSaveFile radio(sim);
        QVERIFY(radio.open(QIODevice::WriteOnly));
        radio.write(kAdapters);
        QVERIFY(radio.commit());
        QFile conf(agent.workDir() + "/ambagent.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("address %1\nname handheld7\n").arg(PORT).toLatin1());
        // Closing flushes the text to disk before the agent is started and reads it.
        conf.close();

        // The machine's own interfaces come first, then the simulated ones, with RNDISFN1
        // deliberately absent. With eth0 as the only real interface the expected table is eth0,
        // hhradio, hhwired1, hhwired2; with four real ones no simulated adapter fits.
        for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces())
            if (!(ni.flags() & QNetworkInterface::IsLoopBack))
                listed << ni.name();
        listed << "hhradio"
               << "hhwired1"
               << "hhwired2"
               << "hhwired3"
               << "hhwired4";
        listed = listed.mid(0, 4);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DASKEL_WLAN_SIM", sim);
        // The interface listing of each status request is a detail the test reads.
        env.insert("DASKEL_LOG_DETAIL", "1");
        agent.process().setProcessEnvironment(env);
        agent.process().setProgram(QStringLiteral(SV_BIN_DIR "/daskel-handheld"));
        // Arguments are not read: the port comes from the configuration file.
        agent.process().setArguments({"-a", QString::number(PORT + 1)});
        agent.process().start();
        // A datagram sent before the agent has bound its port would be lost, so no test may start
        // before this line appears.
        QVERIFY(waitForOutput("Daskel in Running state\n"));
    }

    void logsGoToStandardOutputWithoutTime()
    {
        const QString out = agent.standardOutput();
        QVERIFY(out.contains("checking for ambagent.conf config file\n"));
        QVERIFY(out.contains("Daskel Version: 3.2.0, 2010.12.16.05\n"));
        // MultilineOption makes ^ match at the start of each line, so a stamp such as
        // "12:34:56.789: " fails the test wherever it appears.
        QVERIFY(!out.contains(
            QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: ", QRegularExpression::MultilineOption)));
        QCOMPARE(agent.standardError(), QString());
    }

    void statusCarriesTheHandheldCapabilities()
    {
        Response r = client.exchange(request(0x80, ++tn), PORT);
        QCOMPARE(r.cw, 0x81u);
        QCOMPARE(be32(r.bytes, 40), 0x03001F00u);
        QCOMPARE(text(r.bytes, 48, 176), QByteArray("handheld7"));
        QCOMPARE(be32(r.bytes, 464), quint32(listed.size()));
        QVERIFY(waitForOutput(QString("Total number of interfaces = %1\n").arg(listed.size())));
        // Later slots send this same token, so this slot has to stay ahead of them.
        QCOMPARE(client.exchange(request(0x82, ++tn, TOKEN, 0, reservePayload("handheld")), PORT).status, 0);
    }

    void tableHoldsAtMostFourInterfaces()
    {
        // Interface numbers start at 1, so number i belongs to listed[i - 1].
        for (int i = 1; i <= listed.size(); ++i) {
            Response r = ask(0x24, indexPayload(quint32(i)));
            if (listed[i - 1] == "hhradio") {
                QCOMPARE(r.status, -820); // no WLAN fields to read here
                continue;
            }
            QCOMPARE(r.cw, 0x30u);
            QCOMPARE(text(r.bytes, 68, 196), listed[i - 1].toLatin1());
            QCOMPARE(be32(r.bytes, 64), 0u); // no link speed
            // The address record opens with 0x0002 in its upper half when it holds an IPv4
            // address. The two state fields must agree with it: 5 and 2 with an address, 0 and 0
            // without one, as for hhwired2.
            const bool addressed = be32(r.bytes, 296) >> 16 == 2;
            QCOMPARE(be32(r.bytes, 392), addressed ? 5u : 0u);
            QCOMPARE(be32(r.bytes, 396), addressed ? 2u : 0u);
        }
        QCOMPARE(ask(0x24, indexPayload(quint32(listed.size()) + 1)).status, -820);
        QVERIFY(!agent.standardOutput().contains("Adapter name or GUID: RNDISFN1\n"));
    }

    void wlanAndDriverQueriesAreRefused()
    {
        QByteArray page(76, '\0');
        putBe32(page, 0, 1);
        putBe32(page, 8, 7);
        QCOMPARE(ask(0x8A, indexPayload(1)).status, -822);
        QCOMPARE(ask(0x23, page).status, -822);
        QCOMPARE(ask(0x25, indexPayload(1)).status, -822);
        QByteArray oid(8, '\0');
        putBe32(oid, 0, 1);
        putBe32(oid, 4, 0x00010107);
        // This refusal differs from the three above: it is -820, not -822, and it leaves a line in
        // the log.
        QCOMPARE(ask(0x26, oid).status, -820);
        QVERIFY(agent.standardOutput().contains("handle_pkt: CTL_OID_REQ failed \n"));
    }

    void wifiConnectIsTakenAndNeverJoins()
    {
        QByteArray p(672, '\0');
        putBe32(p, 0, 1);
        putBe32(p, 8, 0); // by SSID
        p.replace(12, 3, "lab");
        putBe32(p, 44, 3);
        putBe32(p, 152, 50); // 50 ms per attempt
        putBe32(p, 156, 2);
        // Status 0 only says the request was taken. The outcome shows in the log alone, where a
        // limit of 2 lets the count reach attempt 3 before the agent gives up.
        QCOMPARE(ask(0x40, p).status, 0);
        QVERIFY(waitForOutput("CONNECT_TIMEOUT::Retry attempt (3) for if_index 1\n"));
        QVERIFY(waitForOutput("CONNECT_TIMEOUT::Retry limit has been reached for if_index 1. "
                              "Interface in disconnected state\n"));
    }

    // The flow's DSCP goes into its socket's type-of-service byte.
    void loopbackFlowIsMarked()
    {
        flows::Setup loop;
        loop.mode = flows::Loopback;
        loop.bindPort = LOOP_PORT;
        loop.remotePort = LOOP_PEER;
        loop.dscp = 46;
        QCOMPARE(client.exchange(request(0x85, ++tn, TOKEN, 300, loop.payload()), PORT).status, 0);
        flows::BoundUdp peer(LOOP_PEER);
        QVERIFY(peer.bound());
        const int on = 1;
        // Must be set before the receive below, or receiveTos finds no control message and returns
        // -1.
        QCOMPARE(setsockopt(peer.fd(), IPPROTO_IP, IP_RECVTOS, &on, sizeof on), 0);
        QVERIFY(peer.send(flows::dataMessage(1, 300, 0, 100), LOOP_PORT));
        // DSCP fills the upper six bits of the byte: 46 << 2 = 184, with the two lower bits zero.
        QCOMPARE(receiveTos(peer.fd(), 2000), 184);
        // Gives the entry back; the next slot needs all eight free.
        QCOMPARE(client.exchange(request(0x86, ++tn, TOKEN, 300), PORT).status, 0);
    }

    // Eight flow entries: the ninth flow finds none free; a destroyed one frees its entry.
    void eightFlowsAtMost()
    {
        auto setUp = [&](quint32 flow, quint16 port) {
            flows::Setup sink;
            sink.bindPort = port;
            sink.remotePort = FIRST_FLOW_PORT + 9;
            return client.exchange(request(0x85, ++tn, TOKEN, flow, sink.payload()), PORT).status;
        };
        for (quint32 i = 0; i < 8; ++i)
            QCOMPARE(setUp(200 + i, quint16(FIRST_FLOW_PORT + i)), 0);
        // The port is one that no other flow uses, so the refusal comes from the full set of
        // entries and not from a port clash.
        QCOMPARE(setUp(208, FIRST_FLOW_PORT + 8), -815);
        QCOMPARE(client.exchange(request(0x86, ++tn, TOKEN, 200), PORT).status, 0);
        QCOMPARE(setUp(208, FIRST_FLOW_PORT + 8), 0);
    }

    // Flows 201 to 208 are still set up at this point, so this also checks that the agent ends
    // with 0 while all eight entries are in use.
    void cleanupTestCase() { QCOMPARE(agent.stop(), 0); }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDaskelHandheld)
#include "tst_daskel_handheld.moc"
