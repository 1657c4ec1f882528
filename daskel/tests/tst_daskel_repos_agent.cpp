// An agent started with -z or -u against a scripted server (a test socket): the register
// request's bytes, renewal, the checks on register answers, relayed requests and sign-off.
#include "agent_harness.h"
#include "repos_messages.h"

#include <QtTest>

#include <memory>

using namespace harness;
using namespace reposmsg;

namespace {
constexpr quint16 PORT = 19420;       // the agent's control port
// Handed to the agent through its environment. startFailures_data() spells 19421 out in an
// expected message, so that text has to follow a change here.
constexpr quint16 REPOS_PORT = 19421; // its repository port
// How long a test listens before it accepts that nothing comes. Each check for silence costs this
// time in full.
constexpr int SILENCE_MS = 300;
// Short enough to see a renewal within the test, which waits up to twice this long for it.
constexpr int RENEW_MS = 400;

// A message carries this word at byte 28. The answers follow their requests by one: 57 answers 56,
// and 63 answers 62.
constexpr quint32 CW_UNREG = 54, CW_REG = 56, CW_REG_RESP = 57, CW_RELAY = 62, CW_RELAY_RESP = 63;
// The tests look for "registered with id 5" as fixed text, so this value and that text belong
// together.
constexpr quint32 OWN_ID = 5;
} // namespace

// The test plays the repository server with a plain socket: it reads what the agent sends, answers
// by hand and checks the agent's log or its next message. init() and cleanup() give each test a
// fresh server and remove the agent, so registration state does not pass from one test to the
// next.
class TestDaskelReposAgent : public QObject
{
    Q_OBJECT

    std::unique_ptr<Agent> agent;
    std::unique_ptr<Peer> server; // the scripted server

    // The port is the one the Peer socket has, so the server must exist before an agent is
    // started.
    QString serverText() const { return QStringLiteral("127.0.0.1:%1").arg(server->port()); }

    // The environment has to be set before start(). The name given with -n is looked for again in
    // relayedRequests(), inside the relayed status answer.
    bool startAgent(int renewMs = 0, const QStringList &extra = {})
    {
        agent = std::make_unique<Agent>();
        agent->process().setProcessEnvironment(agentEnvironment(REPOS_PORT, renewMs));
        return agent->start(QStringList{"-a", QString::number(PORT), "-z", serverText(), "-n", "relay-me"} + extra);
    }

    // A register answer with this id and the public address 127.0.0.1:PORT.
    QByteArray registerAnswer(quint32 id, quint32 publicLength = 4)
    {
        // The record is 356 bytes: 128 for the name and 228 for the rest. The id goes to byte 128,
        // the endpoint type to 132, and the public address fills the last 24 bytes from 332. A
        // further 60 zero bytes close the payload.
        QByteArray record = nameField(hostName()) + QByteArray(228, '\0');
        putBe32(record, 128, id);
        putBe32(record, 132, 1);
        record.replace(332, 24, addrRecord(publicLength, loopback(), PORT));
        return request(CW_REG_RESP, 0, 0, 0, record + QByteArray(60, '\0'));
    }

    // Registers the agent as OWN_ID through the scripted server.
    void acceptRegistration()
    {
        // The answer may go out only after the request has come, because the agent drops a
        // register answer when no registration is pending.
        QVERIFY(!server->receiveWord(CW_REG).isEmpty());
        server->send(registerAnswer(OWN_ID), PORT);
        // Waiting for the log line makes sure the id is in place before the test sends anything
        // that depends on it.
        QVERIFY(agent->waitForError("registered with id 5"));
    }

private slots:
    void init() { server = std::make_unique<Peer>(); }

    void cleanup()
    {
        // Tests with an agent of their own leave this pointer empty. Otherwise the agent is
        // stopped while the server socket is still open, so its sign-off has somewhere to go.
        if (agent)
            agent->stop();
        agent.reset();
        server.reset();
    }

    void registerRequestBytes()
    {
        QVERIFY2(startAgent(), agent ? qPrintable(agent->standardError()) : "");
        quint16 from = 0;
        QByteArray reg = server->receiveWord(CW_REG, 2000, &from);
        // 388 bytes of payload, checked below, and 56 bytes around it.
        QCOMPARE(reg.size(), 444);
        QCOMPARE(from, PORT); // through the control entry
        QCOMPARE(quint8(reg[0]), quint8(0xCC));
        QCOMPARE(quint8(reg[15]), quint8(0xE2));
        QCOMPARE(be32(reg, 16), 0x1F87C3A5u);
        QCOMPARE(be32(reg, 20), 388u);
        QCOMPARE(be32(reg, 32), 0u); // not reserved
        QCOMPARE(be32(reg, 36), 0u);
        QCOMPARE(be32(reg, 40) >> 24, 3u);
        QCOMPARE(onesSum(reg), quint16(0x3704));
        QCOMPARE(reg.mid(428, 8), QByteArray(8, '\0'));
        // The payload starts at byte 44, so the offsets below are 44 plus the place in the
        // payload. The name fills a fixed 128 bytes.
        QCOMPARE(reg.mid(44, 128), nameField(hostName()));
        QCOMPARE(be32(reg, 44 + 128), 1u); // endpoint type
        quint32 count = be32(reg, 44 + 132);
        QVERIFY(count <= 8);
        // All 8 slots of 24 bytes are sent whatever the count says. The ones in use hold an IPv4
        // address with the control port, and the rest must be empty, not left over.
        for (int i = 0; i < 8; ++i) {
            Addr a = readAddr(reg, 44 + 136 + 24 * i);
            if (quint32(i) < count) {
                QCOMPARE(a.length, 4u);
                QVERIFY(a.bytes.at(0) != '\0');
                // The address field has 16 bytes; an IPv4 address fills the first 4 and the others
                // stay zero.
                QCOMPARE(a.bytes.mid(4), QByteArray(12, '\0'));
                QCOMPARE(a.port, quint32(PORT)); // the advertised control port
            } else {
                QCOMPARE(a, emptyAddr());
            }
        }
        // 128 for the name, 4 each for type and count, and 8 * 24 for the addresses make 328. With
        // these 60 bytes the payload comes to 388.
        QCOMPARE(reg.mid(44 + 328, 60), QByteArray(60, '\0'));
    }

    void renewsAndReportsSilence()
    {
        // Timed from before the agent's first registration, which the renewal follows.
        QElapsedTimer t;
        t.start();
        QVERIFY(startAgent(RENEW_MS));
        QVERIFY(!server->receiveWord(CW_REG).isEmpty());
        // No answer was sent to the first request, and the agent must register again all the same.
        QVERIFY(!server->receiveWord(CW_REG, 2 * RENEW_MS).isEmpty());
        // Allows 50 ms for timer inaccuracy: with a period of 400 ms the second request may not
        // come before 350 ms.
        QVERIFY2(t.elapsed() >= RENEW_MS - 50, qPrintable(QString::number(t.elapsed())));
        QVERIFY(agent->waitForError("amb_proc: Repository Server not responding"));
        // An answer that comes after the silence was reported is still accepted.
        server->send(registerAnswer(OWN_ID), PORT);
        QVERIFY(agent->waitForError("registered with id 5"));
        QVERIFY(!server->receiveWord(CW_REG, 2 * RENEW_MS).isEmpty()); // registers on regardless
    }

    void registerAnswerChecks()
    {
        QVERIFY(startAgent());
        QVERIFY(!server->receiveWord(CW_REG).isEmpty());
        // A second socket on another port. Its answer is well formed, so the sender's address is
        // the sole reason to drop it.
        Peer stranger;
        stranger.send(registerAnswer(77), PORT);
        QVERIFY(agent->waitForError("register answer not from the repository server; dropped"));
        // One byte more than the 16-byte address field can hold. The length must be checked before
        // it is used to copy.
        server->send(registerAnswer(78, 17), PORT);
        QVERIFY(agent->waitForError("public address length 17 is above 16; register answer dropped"));
        server->send(request(CW_REG_RESP, 0, 0, 0, QByteArray(100, '\0')), PORT);
        QVERIFY(agent->waitForError("register answer of 100 payload bytes is too short; dropped"));
        // The three dropped answers must leave the registration pending, or this good one would be
        // refused as well.
        server->send(registerAnswer(OWN_ID), PORT);
        QVERIFY(agent->waitForError("registered with id 5"));
        // The registration is settled now, so even the right server cannot change the id with a
        // further answer.
        server->send(registerAnswer(79), PORT);
        QVERIFY(agent->waitForError("no registration is pending; register answer dropped"));
        // The refused ids are 77, 78 and 79, so one search for the leading 7 covers them all.
        QVERIFY(!agent->standardError().contains("registered with id 7"));

        // The id the agent took is the source id of its relayed answers.
        server->send(request(CW_RELAY, 31, 2, 0, relayPayload(OWN_ID, 9, request(0x80, 4))), PORT);
        QByteArray relayed = server->receiveWord(CW_RELAY);
        QCOMPARE(be32(relayed, 44), 9u);
        QCOMPARE(be32(relayed, 48), OWN_ID);
    }

    // Two outcomes are kept apart: whether the relay message itself is acknowledged, and whether
    // the inner request yields an answer to send back. A relay can be acknowledged and still give
    // none.
    void relayedRequests_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<int>("answerLength"); // inner length of the relayed answer, 0 for none

        QByteArray status = request(0x80, 4242);
        // The first number is the id the relay is meant for, the second the sender's. The answer
        // has to go back to 1.
        QTest::newRow("status request") << relayPayload(9, 1, status) << true << 540;
        QTest::newRow("status request, padded to 1460")
            << relayPayload(9, 1, status) + QByteArray(1328, '\0') << true << 540;
        // The relay is acknowledged, but a request with a token that does not match gets no
        // answer, so nothing is relayed back.
        QTest::newRow("request with a wrong token")
            << relayPayload(9, 1, request(0x24, 4242, 0x77, 0, indexPayload(1))) << true << 0;
        // This request is refused with a command response. The refusal is an answer like any other
        // and travels back, with status -820.
        QTest::newRow("command response of a refused request")
            << relayPayload(9, 1, request(0x24, 4242, 0, 0, indexPayload(99))) << true << 260;
        QTest::newRow("inner length beyond the datagram") << relayPayload(9, 1, status, 61) << false << 0;
        // Adding the 56 bytes in front of the inner message to this length would wrap in 32 bits
        // to 40 and look small enough, so the sum must not be trusted for the check.
        QTest::newRow("inner length huge") << relayPayload(9, 1, status, 0xFFFFFFF0) << false << 0;
        QTest::newRow("inner length 0") << relayPayload(9, 1, QByteArray()) << true << 0;
        // Two ids and the inner length need 12 bytes, and 8 do not hold them.
        QTest::newRow("payload too short") << QByteArray(8, '\0') << false << 0;
        // The outer relay is acknowledged, but the one inside is not carried out, so a message
        // cannot make agents relay in a chain.
        QTest::newRow("relay inside a relay")
            << relayPayload(9, 1, request(CW_RELAY, 3, 0, 0, relayPayload(9, 1, status))) << true << 0;
    }

    void relayedRequests()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, acknowledged);
        QFETCH(int, answerLength);
        QVERIFY(startAgent());
        acceptRegistration();
        // These differ from the inner request's number 4242 and its token 0, so a mix-up of outer
        // and inner values shows.
        const quint32 relayTn = 77, relayToken = 3;
        server->send(request(CW_RELAY, relayTn, relayToken, 0, payload), PORT);

        // The acknowledgement has to be the first datagram, ahead of the relayed answer.
        QByteArray ack = server->receive(acknowledged ? 2000 : SILENCE_MS);
        QCOMPARE(!ack.isEmpty(), acknowledged);
        if (!acknowledged)
            return;
        QCOMPARE(ack.size(), 260);
        QCOMPARE(be32(ack, 28), CW_RELAY_RESP);
        QCOMPARE(be32(ack, 24), relayTn);
        QCOMPARE(be32(ack, 32), relayToken);
        QCOMPARE(be32s(ack, 44), 0);
        QCOMPARE(be32(ack, 40) >> 24, 3u);
        QCOMPARE(onesSum(ack), quint16(0x3704));

        QByteArray relayed = server->receive(answerLength > 0 ? 2000 : SILENCE_MS);
        if (answerLength == 0) {
            QVERIFY(relayed.isEmpty());
            return;
        }
        // A relayed answer has a fixed size: 1404 bytes of payload, made of 12 for ids and length
        // and 1392 for the inner message, and 56 bytes around them.
        QCOMPARE(relayed.size(), 1460);
        QCOMPARE(be32(relayed, 28), CW_RELAY);
        QCOMPARE(be32(relayed, 20), 1404u);
        QCOMPARE(be32(relayed, 24), relayTn);
        QCOMPARE(be32(relayed, 32), relayToken);
        QCOMPARE(be32(relayed, 44), 1u);     // back to the sender's id
        QCOMPARE(be32(relayed, 48), OWN_ID); // from this agent's id
        QCOMPARE(int(be32(relayed, 52)), answerLength);
        QCOMPARE(onesSum(relayed), quint16(0x3704));
        QByteArray inner = relayed.mid(56, answerLength);
        // The room behind the inner message must be zero. For an answer of 540 bytes these are 852
        // bytes from byte 596 on.
        QCOMPARE(relayed.mid(56 + answerLength, 1392 - answerLength), QByteArray(1392 - answerLength, '\0'));
        QCOMPARE(be32(inner, 24), 4242u);
        QCOMPARE(onesSum(inner), quint16(0x3704));
        if (answerLength == 540) {
            QCOMPARE(be32(inner, 28), 0x81u);
            QCOMPARE(inner.mid(48, 8), QByteArray("relay-me"));
        } else {
            QCOMPARE(be32(inner, 28), 0x8Fu);
            QCOMPARE(be32s(inner, 44), -820);
        }
    }

    void reservationPostponesRenewal()
    {
        const int renewMs = 1200;
        QVERIFY(startAgent(renewMs));
        QVERIFY(!server->receiveWord(CW_REG).isEmpty());
        // Half the period passes first. Without a postponement the renewal would then come about
        // 600 ms after the reservation, well under the 1100 ms demanded below.
        QTest::qWait(600);
        UdpClient main;
        // Timed from before each request, which the agent takes before it renews.
        QElapsedTimer sinceReserve;
        sinceReserve.start();
        QCOMPARE(main.exchange(request(0x82, 1, 0x1234, 0, reservePayload("tester")), PORT).status, 0);
        QVERIFY(!server->receiveWord(CW_REG, 2 * renewMs).isEmpty());
        QVERIFY2(sinceReserve.elapsed() >= renewMs - 100, qPrintable(QString::number(sinceReserve.elapsed())));
        sinceReserve.restart();
        // The second request starts the period anew as well. The zero token in the next
        // registration shows that the reservation is over.
        QCOMPARE(main.exchange(request(0x84, 2, 0x1234), PORT).status, 0);
        QByteArray reg = server->receiveWord(CW_REG, 2 * renewMs);
        QVERIFY2(sinceReserve.elapsed() >= renewMs - 100, qPrintable(QString::number(sinceReserve.elapsed())));
        QCOMPARE(be32(reg, 32), 0u);
    }

    void signOffAtTermination()
    {
        QVERIFY(startAgent());
        acceptRegistration();
        QCOMPARE(agent->stop(), 0);
        quint16 from = 0;
        // The agent has already ended, but its datagram waits in the server's socket, so reading
        // it after stop() works.
        QByteArray unreg = server->receiveWord(CW_UNREG, 2000, &from);
        // 416 bytes of payload, laid out like the record in registerAnswer(), and 56 around them.
        QCOMPARE(unreg.size(), 472);
        QCOMPARE(from, PORT);
        QCOMPARE(onesSum(unreg), quint16(0x3704));
        Record r = readRecord(unreg, 44);
        QCOMPARE(r.name, hostName());
        QCOMPARE(r.id, OWN_ID);
        QCOMPARE(r.type, 1u);
        QCOMPARE(r.pub, loopbackAddr(PORT)); // as the register answer gave it
    }

    void unregisterOption()
    {
        // A separate agent, because startAgent() would pass -z and register.
        Agent once;
        once.process().setProcessEnvironment(agentEnvironment(REPOS_PORT));
        QCOMPARE(once.run({"-a", QString::number(PORT), "-u", serverText()}), 0);
        quint16 from = 0;
        // receive() takes the first datagram of whatever kind, so a registration sent before the
        // sign-off would be caught.
        QByteArray unreg = server->receive(2000, &from);
        QCOMPARE(be32(unreg, 28), CW_UNREG);
        QCOMPARE(unreg.size(), 472);
        QCOMPARE(from, PORT);
        Record r = readRecord(unreg, 44);
        // This run never registered, so it has neither an id nor a public address to report. The
        // server has to recognise the agent by the rest of the record.
        QCOMPARE(r.id, 0u);
        QCOMPARE(r.pub, emptyAddr());
        QVERIFY(server->receive(SILENCE_MS).isEmpty()); // no registration, nothing more
    }

    void startFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The environment makes REPOS_PORT the repository port, and -a asks for the same one. The
        // server address is valid, so the clash is the reason for the refusal.
        QTest::newRow("control port is the repository port")
            << QStringList{"-a", QString::number(REPOS_PORT), "-z", "127.0.0.1:19429"}
            << "ERROR: Control port 19421 is same as repository port 19421. Choose a different control port.";
        // Names under .invalid are reserved and do not resolve, so the row does not depend on the
        // network it runs in.
        QTest::newRow("server cannot be resolved")
            << QStringList{"-a", QString::number(PORT), "-z", "no-such-host.invalid:1"}
            << "getreposaddr:ERROR: getaddrinfo returned NULL for repository server.";
    }

    void startFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Agent failing;
        failing.process().setProcessEnvironment(agentEnvironment(REPOS_PORT));
        // These refusals end with exit code 0, so the message and the missing running state are
        // what prove them.
        QCOMPARE(failing.run(args), 0);
        QVERIFY2(failing.standardError().contains(message), qPrintable(failing.standardError()));
        QVERIFY(!failing.standardError().contains("Running state"));
    }

    void serverByName()
    {
        agent = std::make_unique<Agent>();
        agent->process().setProcessEnvironment(agentEnvironment(REPOS_PORT));
        QVERIFY(agent->start({"-a", QString::number(PORT), "-z", QStringLiteral("localhost:%1").arg(server->port())}));
        QVERIFY(agent->standardError().contains("getreposaddr:getaddrinfo succeeded"));
        // The log line above shows that the lookup worked; the request arriving here shows that
        // its result was the right address.
        QVERIFY(!server->receiveWord(CW_REG).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposAgent)
#include "tst_daskel_repos_agent.moc"
