// A real server (-y) and a real agent (-z) on loopback, with the test playing the main
// program byte by byte: registration, listing in pages, finding the agent, a status request
// relayed through the server, and the agent's sign-off with -u.
#include "agent_harness.h"
#include "repos_messages.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace harness;
using namespace reposmsg;

namespace {
// Server and agent run on one machine, so each needs its own control port and its own repository
// port.
constexpr quint16 SERVER_PORT = 19440;
constexpr quint16 SERVER_REPOS_PORT = 19441;
constexpr quint16 AGENT_PORT = 19442;
constexpr quint16 AGENT_REPOS_PORT = 19443;

// These values stand at offset 28 of a datagram; an answer's value is the request's plus one.
constexpr quint32 CW_REG = 56, CW_REG_RESP = 57, CW_LIST = 58, CW_LIST_RESP = 59, CW_RELAY = 62, CW_RELAY_RESP = 63;
constexpr quint32 RELAY_TOKEN = 1; // the main program's first relayed protocol
} // namespace

class TestDaskelReposRelay : public QObject
{
    Q_OBJECT

    Agent server;
    // Held by pointer because the tests kill this agent and later start another, while the server
    // above lives through the whole run.
    std::unique_ptr<Agent> agent;
    // One socket serves all tests. The server records its source port as the main program's public
    // address, so relays sent under mainId have to leave from it.
    Peer main; // the main program's socket
    quint32 tn = 0;
    // Filled in by initTestCase from the server's answer; the relay tests use it as their source
    // id.
    quint32 mainId = 0;

    QString serverText() const { return QStringLiteral("127.0.0.1:%1").arg(SERVER_PORT); }

    bool startAgent()
    {
        // Assigning the new object destroys the previous Agent, so an earlier agent should have
        // ended before this is called.
        agent = std::make_unique<Agent>();
        agent->process().setProcessEnvironment(agentEnvironment(AGENT_REPOS_PORT));
        return agent->start({"-a", QString::number(AGENT_PORT), "-z", serverText(), "-n", "far agent"});
    }

    // Every endpoint, fetched in pages as the main program does: from start + count received.
    QList<Record> listAll(quint32 *total, int *pages)
    {
        // On a missing or malformed answer the records gathered so far are returned, and total
        // keeps the caller's value if no page arrived at all. Callers therefore check the total,
        // the size and the page count.
        QList<Record> all;
        quint32 start = 0;
        *pages = 0;
        for (;;) {
            // Eight positions are asked for, but one answer has room for three records: 44 + 8 + 3
            // * 356 + 72 = 1192 bytes.
            main.send(request(CW_LIST, ++tn, 0, 0, listPayload(start, start + 7)), SERVER_PORT);
            QByteArray answer = main.receiveWord(CW_LIST_RESP);
            if (answer.size() != 1192)
                return all;
            ++*pages;
            *total = be32(answer, 44);
            quint32 count = be32(answer, 48);
            // A larger count would make the loop below read past the three record slots.
            if (count > 3)
                return all;
            for (quint32 i = 0; i < count; ++i)
                all << readRecord(answer, 52 + int(i) * 356);
            // The empty page must end the loop too, or a total larger than what the server
            // delivers would keep it asking for ever. With five endpoints the starts are 0 and 3,
            // giving pages of three and two.
            if (count == 0 || quint32(all.size()) >= *total)
                return all;
            start += count;
        }
    }

    // The total at offset 44 counts the whole table and not just the page, so a single request is
    // enough.
    quint32 total()
    {
        main.send(request(CW_LIST, ++tn, 0, 0, listPayload(0, 7)), SERVER_PORT);
        return be32(main.receiveWord(CW_LIST_RESP), 44);
    }

    // The type alone is not enough, since the extra endpoints of the listing test are type 1 as
    // well. Without a match a default record is returned, and the caller's id comparison then
    // fails.
    Record findAgent(const QList<Record> &all)
    {
        for (const Record &r : all)
            if (r.name == hostName() && r.type == 1)
                return r;
        return Record();
    }

private slots:
    void initTestCase()
    {
        server.process().setProcessEnvironment(agentEnvironment(SERVER_REPOS_PORT));
        QVERIFY2(server.start({"-y", "-a", QString::number(SERVER_PORT)}), qPrintable(server.standardError()));
        QVERIFY(server.standardError().contains("Daskel and Repository in Running state"));
        // The agent has to be registered before the main program, because ids are given in order
        // and the tests expect 1 for the agent and 2 for the main program.
        QVERIFY2(startAgent(), qPrintable(agent->standardError()));
        QVERIFY(
            server.waitForError(QStringLiteral("Repository entry added for %1: at index 1.").arg(QString(hostName()))));
        QVERIFY(agent->waitForError("registered with id 1"));

        // The main program registers itself: type 0, one private address.
        main.send(
            request(CW_REG, ++tn, 0, 0, registerPayload("labpc:tester", 0, {ipv4Record(loopback(), main.port())})),
            SERVER_PORT);
        Record own = readRecord(main.receiveWord(CW_REG_RESP), 44);
        QCOMPARE(own.id, 2u);
        // The public address is what the server saw as the datagram's source, here the loopback
        // address and this socket's port.
        QCOMPARE(own.pub, loopbackAddr(main.port()));
        mainId = own.id;
    }

    void listsInPagesAndFindsTheAgent()
    {
        // Three more endpoints, so that the listing takes two pages.
        std::vector<std::unique_ptr<Peer>> others;
        for (int i = 0; i < 3; ++i) {
            others.push_back(std::make_unique<Peer>());
            others.back()->send(request(CW_REG, ++tn, 0, 0, registerPayload("other" + QByteArray::number(i), 1, {})),
                                SERVER_PORT);
            QVERIFY(!others.back()->receiveWord(CW_REG_RESP).isEmpty());
        }
        quint32 total = 0;
        int pages = 0;
        QList<Record> all = listAll(&total, &pages);
        // The agent, the main program and the three added here. These three stay registered, so
        // the later tests compare totals with an earlier total and not with fixed numbers.
        QCOMPARE(total, 5u);
        QCOMPARE(all.size(), 5);
        QCOMPARE(pages, 2);
        Record far = findAgent(all);
        QCOMPARE(far.id, 1u);
        QCOMPARE(far.pub, loopbackAddr(AGENT_PORT)); // registered through its control socket
        // The number of private addresses depends on the interfaces of the machine running the
        // test, so only the upper limit is checked.
        QVERIFY(far.count <= 8);
        for (quint32 i = 0; i < far.count; ++i) {
            QCOMPARE(far.privates[int(i)].length, 4u);
            QCOMPARE(far.privates[int(i)].port, quint32(AGENT_PORT));
        }
    }

    void relayedStatusRequest()
    {
        // The relay message and the request inside it carry different transaction numbers, so an
        // answer that mixed up the two levels would show.
        const quint32 outerTn = 7, innerTn = 4242;
        QByteArray inner = request(0x80, innerTn);
        QByteArray relayMsg = request(CW_RELAY, outerTn, RELAY_TOKEN, 0, relayPayload(1, mainId, inner));
        // The request alone is 60 bytes. The relay adds 44 of header, 12 for destination, source
        // and inner length, and 16 at the end: 132.
        QCOMPARE(relayMsg.size(), 132);
        main.send(relayMsg, SERVER_PORT);

        // Two datagrams come back: first the server's own acknowledgement, then the agent's answer
        // in a relay message of its own.
        QByteArray ack = main.receive();
        QCOMPARE(be32(ack, 28), CW_RELAY_RESP);
        QCOMPARE(be32s(ack, 44), 0);
        QCOMPARE(be32(ack, 24), outerTn);
        QCOMPARE(be32(ack, 32), RELAY_TOKEN);

        QByteArray answer = main.receiveWord(CW_RELAY);
        // The relayed answer is filled up to 1460 bytes; the inner length at offset 52 says how
        // many of them count.
        QCOMPARE(answer.size(), 1460);
        QCOMPARE(be32(answer, 24), outerTn);
        QCOMPARE(be32(answer, 32), RELAY_TOKEN);
        QCOMPARE(be32(answer, 44), mainId); // destination: the main program
        QCOMPARE(be32(answer, 48), 1u);     // source: the agent
        QCOMPARE(be32(answer, 52), 540u);
        QByteArray status = answer.mid(56, 540);
        QCOMPARE(be32(status, 28), 0x81u);
        QCOMPARE(be32(status, 24), innerTn);
        QCOMPARE(be32(status, 20), 540u - 56u);
        QCOMPARE(status.mid(48, 9), QByteArray("far agent"));
        // The inner datagram must satisfy the checksum by itself, since it is cut out of the relay
        // message before it is used.
        QCOMPARE(onesSum(status), quint16(0x3704));
        QVERIFY(server.waitForError(QStringLiteral("Relay msg Src Id 1 Dest Id %1 Tnum 7").arg(mainId)));
    }

    void relayToUnknownIdRefused()
    {
        main.send(request(CW_RELAY, 8, RELAY_TOKEN, 0, relayPayload(42, mainId, request(0x80, 1))), SERVER_PORT);
        QByteArray ack = main.receiveWord(CW_RELAY_RESP);
        // Id 42 was not given out. The refusal appears twice: as -851 in the result and as the
        // same 32 bits, 0xFFFFFCAD, in the version word.
        QCOMPARE(be32s(ack, 44), -851);
        QCOMPARE(be32(ack, 40), 0xFFFFFCADu);
        QVERIFY(main.receive(300).isEmpty());
    }

    void unregisterOptionRemovesTheAgent()
    {
        const quint32 before = total();
        agent->process().kill(); // as the launcher stops it: no sign-off of its own
        agent->process().waitForFinished(3000);
        // The entry outlives the killed process, so the removal checked below can only come from
        // the -u run.
        QCOMPARE(total(), before);

        Agent once;
        once.process().setProcessEnvironment(agentEnvironment(AGENT_REPOS_PORT));
        // The same control port is used on purpose: the server removes an entry only for the
        // source it was registered from. The killed agent must have finished, or the port would
        // still be taken.
        QCOMPARE(once.run({"-a", QString::number(AGENT_PORT), "-u", serverText()}), 0);
        QVERIFY(server.waitForError(
            QStringLiteral("Removed repository entry for %1 at index 1.").arg(QString(hostName()))));
        QCOMPARE(total(), before - 1);
    }

    void terminationSignsOff()
    {
        QVERIFY(startAgent());
        // The previous test freed id 1, and the server gives the lowest free id again.
        QVERIFY(agent->waitForError("registered with id 1"));
        const quint32 before = total();
        QCOMPARE(agent->stop(), 0);
        // Nothing answers a sign-off, so the server may handle it after the agent has ended. The
        // comparison is retried, and each try sends a new list request.
        QTRY_COMPARE(total(), before - 1);
    }

    void cleanupTestCase() { QCOMPARE(server.stop(), 0); }
};

QTEST_GUILESS_MAIN(TestDaskelReposRelay)
#include "tst_daskel_repos_relay.moc"
