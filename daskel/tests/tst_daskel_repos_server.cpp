// The reservation & relay server (-y) on loopback: registration, listing in pages,
// sign-off, query, relay and expiry, with endpoints played by test sockets.
#include "agent_harness.h"
#include "repos_messages.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace harness;
using namespace reposmsg;

namespace {
// Every test starts its own server on these two ports, so one server must have ended before the
// next can open them.
constexpr quint16 PORT = 19400;       // the server's control port
constexpr quint16 REPOS_PORT = 19401; // its repository port
constexpr int SILENCE_MS = 300;
constexpr int EXPIRY_MS = 1500; // the shortened lifetime of the expiry test

constexpr quint32 CW_UNREG = 54, CW_REG = 56, CW_REG_RESP = 57, CW_LIST = 58, CW_LIST_RESP = 59;
constexpr quint32 CW_QUERY = 60, CW_QUERY_RESP = 61, CW_RELAY = 62, CW_RELAY_RESP = 63;
// An accepted request is answered with this in the word at offset 40; a refusal puts its negative
// code there instead.
constexpr quint32 VERSION = 0x03000000;
constexpr quint32 REFUSED_REGISTER = 0xFFFFFCAE; // -850
constexpr quint32 REFUSED_RELAY = 0xFFFFFCAD;    // -851
} // namespace

class TestDaskelReposServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Agent> server;
    // Raised before each request that expects a matching answer. It is not reset between tests, so
    // the checks compare with tn itself.
    quint32 tn = 0;

    bool startServer(int expiryMs = 0)
    {
        server = std::make_unique<Agent>();
        server->process().setProcessEnvironment(agentEnvironment(REPOS_PORT, 0, expiryMs));
        return server->start({"-y", "-a", QString::number(PORT)});
    }

    // Returns the next datagram to reach the peer without checking what it is, so nothing older
    // may be waiting on that socket. A count given by the caller can differ from the number of
    // records.
    QByteArray registerAt(Peer &peer, const QByteArray &name, const QList<QByteArray> &privates, quint32 type = 1,
                          qint64 count = -1, quint16 port = PORT)
    {
        peer.send(request(CW_REG, ++tn, 0, 0, registerPayload(name, type, privates, count)), port);
        return peer.receive();
    }

    // Registers with one private address (10.0.<n>.1) and returns the id given.
    quint32 registerSimple(Peer &peer, const QByteArray &name, quint8 n = 0)
    {
        // The length is passed explicitly because the second byte is zero and would otherwise end
        // the string. With n = 2 the address is 10.0.2.1.
        QByteArray priv = ipv4Record(QByteArray("\x0a\x00", 2) + char(n) + char(1), 18100);
        return readRecord(registerAt(peer, name, {priv}), 44).id;
    }

    QByteArray list(Peer &peer, quint32 start, quint32 end)
    {
        peer.send(request(CW_LIST, ++tn, 0, 0, listPayload(start, end)), PORT);
        return peer.receive();
    }

    // Asks through a socket of its own, so datagrams waiting at a test's peers are neither
    // mistaken for the answer nor used up. Listing does not register the asker.
    quint32 total()
    {
        Peer asker;
        return be32(list(asker, 0, 7), 44);
    }

    // Returns the datagram as sent, so that a test can compare it with what the receiver gets. An
    // innerLength other than -1 claims a length the inner datagram need not have.
    QByteArray relay(Peer &from, quint32 dest, quint32 src, const QByteArray &inner, quint32 token = 1,
                     qint64 innerLength = -1)
    {
        QByteArray m = request(CW_RELAY, ++tn, token, 0, relayPayload(dest, src, inner, innerLength));
        from.send(m, PORT);
        return m;
    }

    // A QCOMPARE that fails in here marks the test as failed but returns only from this helper, so
    // the calling test carries on.
    static void checkTrailer(const QByteArray &d)
    {
        QCOMPARE(onesSum(d), quint16(0x3704));
        // The length word leaves out 56 bytes: an answer of 472 bytes must say 416.
        QCOMPARE(int(be32(d, 20)), d.size() - 56);
    }

private slots:
    void init() { QVERIFY2(startServer(), server ? qPrintable(server->standardError()) : ""); }

    // Runs after each test, failed ones included, and so also checks that the server ended
    // normally after what the test sent it.
    void cleanup()
    {
        QCOMPARE(server->stop(), 0);
        server.reset();
    }

    void registrationAnsweredWithItsRecord()
    {
        Peer a, b;
        QByteArray priv = ipv4Record(QByteArray("\xc0\xa8\x01\x07", 4), 18100);
        QByteArray answer = registerAt(a, "agent-a", {priv}, 1);
        // 44 bytes of header, one record of 356 and 72 behind it.
        QCOMPARE(answer.size(), 472);
        QCOMPARE(be32(answer, 28), CW_REG_RESP);
        QCOMPARE(be32(answer, 24), tn);
        QCOMPARE(be32(answer, 40), VERSION);
        checkTrailer(answer);
        Record r = readRecord(answer, 44);
        QCOMPARE(r.name, QByteArray("agent-a"));
        QCOMPARE(r.id, 1u);
        QCOMPARE(r.type, 1u);
        QCOMPARE(r.count, 1u);
        QCOMPARE(r.privates[0], readAddr(priv, 0));
        QCOMPARE(r.privates[1], emptyAddr());
        QCOMPARE(r.pub, loopbackAddr(a.port())); // taken from the datagram's source
        QCOMPARE(answer.mid(44 + 356, 60), QByteArray(60, '\0'));
        QVERIFY(server->waitForError("Repository entry added for agent-a: at index 1."));

        // Another name from another socket makes a new entry, although the private address is the
        // same.
        QCOMPARE(readRecord(registerAt(b, "agent-b", {priv}, 0), 44).id, 2u);
        // The same name from the same source with the same first private address refreshes.
        QByteArray again = registerAt(a, "agent-a", {priv, ipv4Record(QByteArray("\x0a\x01\x02\x03", 4), 18100)}, 0);
        Record refreshed = readRecord(again, 44);
        // A refresh keeps the id but takes over the new type and the longer address list.
        QCOMPARE(refreshed.id, 1u);
        QCOMPARE(refreshed.type, 0u);
        QCOMPARE(refreshed.count, 2u);
        QVERIFY(server->waitForError("Repository entry exists for agent-a at index 1."));
        QCOMPARE(total(), 2u);
    }

    void registrationRefusals_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("id");
        // What the server's total must be afterwards; it shows whether a refused registration was
        // stored all the same.
        QTest::addColumn<quint32>("stored");

        QByteArray good = ipv4Record(QByteArray("\x0a\x00\x00\x01", 4), 18100);
        QByteArray sixBytes = addrRecord(6, QByteArray("\x01\x02\x03\x04\x05\x06", 6), 18100);
        // The odd one out: the answer carries the refusal code, yet the entry is stored with id 1
        // and its second address left empty.
        QTest::newRow("address of another length")
            << registerPayload("odd", 1, {good, sixBytes}) << true << REFUSED_REGISTER << 1u << 1u;
        QTest::newRow("count above 8") << registerPayload("many", 1, {good}, 9) << true << REFUSED_REGISTER << 0u << 0u;
        // As a signed number this count would be -1 and pass a plain "greater than 8" test.
        QTest::newRow("huge count") << registerPayload("many", 1, {good}, 0xFFFFFFFF) << true << REFUSED_REGISTER << 0u
                                    << 0u;
        // The address list ends at byte 328 of the payload, so 300 bytes stop inside the seventh
        // record. Such a request gets no answer at all.
        QTest::newRow("short payload") << registerPayload("short", 1, {good}).left(300) << false << 0u << 0u << 0u;
        QTest::newRow("header only") << QByteArray() << false << 0u << 0u << 0u;
    }

    void registrationRefusals()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, answered);
        QFETCH(quint32, version);
        QFETCH(quint32, id);
        QFETCH(quint32, stored);
        Peer a;
        // Rows that expect silence wait only 300 ms, since they have to sit out the whole time.
        QByteArray answer = a.exchange(request(CW_REG, ++tn, 0, 0, payload), PORT, answered ? 2000 : SILENCE_MS);
        QCOMPARE(!answer.isEmpty(), answered);
        if (answered) {
            QCOMPARE(answer.size(), 472);
            QCOMPARE(be32(answer, 40), version);
            Record r = readRecord(answer, 44);
            QCOMPARE(r.id, id);
            if (id == 0)
                QCOMPARE(r.raw, QByteArray(356, '\0'));
            else // the record that could not be converted is kept as an empty address
                QCOMPARE(r.privates[1], emptyAddr());
        }
        QCOMPARE(total(), stored);
    }

    void nameWithoutTerminatorIsCut()
    {
        Peer a;
        QByteArray answer = registerAt(a, QByteArray(128, 'x'), {});
        Record r = readRecord(answer, 44);
        QCOMPARE(r.id, 1u);
        // The name field is 128 bytes and the last one must be zero, so a name that fills it loses
        // its last character.
        QCOMPARE(r.nameField, QByteArray(127, 'x') + '\0');
    }

    // Start and end are positions among the entries in use, counted from 0, and not ids. With ids
    // 1, 2, 3, 5 and 6 in use, position 3 is id 5, so "3-10" yields 5 and 6. The range "0-7"
    // covers all five, but a page holds only three.
    void listPages_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QList<quint32>>("ids");
        QTest::newRow("0-7") << 0u << 7u << QList<quint32>{1, 2, 3};
        QTest::newRow("3-10") << 3u << 10u << QList<quint32>{5, 6};
        QTest::newRow("1-1") << 1u << 1u << QList<quint32>{2};
        QTest::newRow("5-12") << 5u << 12u << QList<quint32>{};
        // Read as a signed number the end is -1, which lies before the start, so the page is
        // empty.
        QTest::newRow("negative end") << 0u << 0xFFFFFFFFu << QList<quint32>{};
    }

    void listPages()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, end);
        QFETCH(QList<quint32>, ids);
        // Six registrations, the fourth signed off again: five in use, with a gap at id 4.
        std::vector<std::unique_ptr<Peer>> peers;
        for (quint8 i = 0; i < 6; ++i) {
            peers.push_back(std::make_unique<Peer>());
            QCOMPARE(registerSimple(*peers.back(), "ep" + QByteArray::number(i + 1), i), quint32(i + 1));
        }
        Peer &fourth = *peers[3];
        fourth.send(request(CW_UNREG, ++tn, 0, 0, unregisterPayload("ep4", 4, {})), PORT);
        // A sign-off has no answer, so the server's message is the sign that the gap exists.
        // Listing earlier could still find six entries.
        QVERIFY(server->waitForError("Removed repository entry for ep4 at index 4."));

        Peer asker;
        QByteArray answer = list(asker, start, end);
        QCOMPARE(answer.size(), 1192);
        QCOMPARE(be32(answer, 28), CW_LIST_RESP);
        QCOMPARE(be32(answer, 24), tn);
        QCOMPARE(be32(answer, 40), VERSION);
        checkTrailer(answer);
        // The total covers all entries in use, even when the page asked for is empty.
        QCOMPARE(be32(answer, 44), 5u);
        QCOMPARE(be32(answer, 48), quint32(ids.size()));
        for (int i = 0; i < 3; ++i) {
            Record r = readRecord(answer, 52 + i * 356);
            if (i < ids.size()) {
                QCOMPARE(r.id, ids[i]);
                QCOMPARE(r.name, "ep" + QByteArray::number(ids[i]));
                // Ids start at 1 and follow the order of registration, so the owner of id 5 is
                // peers[4].
                QCOMPARE(r.pub, loopbackAddr(peers[ids[i] - 1]->port()));
            } else {
                // Unused slots must be entirely zero and not hold leftovers of an earlier record.
                QCOMPARE(r.raw, QByteArray(356, '\0'));
            }
        }
    }

    // The rows cross the way the entry is named with who sends the request. Whichever way is used,
    // only the socket that registered the entry can remove it.
    void signOff_data()
    {
        QTest::addColumn<bool>("byId");
        QTest::addColumn<bool>("fromOwnSource");
        QTest::addColumn<int>("privates");
        QTest::addColumn<bool>("removed");
        QTest::newRow("by id") << true << true << 1 << true;
        QTest::newRow("by id from a stranger") << true << false << 1 << false;
        QTest::newRow("by private address") << false << true << 1 << true;
        QTest::newRow("by private address from a stranger") << false << false << 1 << false;
        QTest::newRow("without private addresses") << false << true << 0 << true;
    }

    void signOff()
    {
        QFETCH(bool, byId);
        QFETCH(bool, fromOwnSource);
        QFETCH(int, privates);
        QFETCH(bool, removed);
        Peer owner, stranger;
        QList<QByteArray> records;
        if (privates > 0)
            records << ipv4Record(QByteArray("\x0a\x00\x00\x01", 4), 18100);
        QCOMPARE(readRecord(registerAt(owner, "leaving", records), 44).id, 1u);
        Peer &from = fromOwnSource ? owner : stranger;
        // An id of 0 gives the server no id to go by, so it has to find the entry by its name and
        // addresses.
        from.send(request(CW_UNREG, ++tn, 0, 0, unregisterPayload("leaving", byId ? 1 : 0, records)), PORT);
        QVERIFY(from.receive(SILENCE_MS).isEmpty()); // nothing answers a sign-off
        // Waiting for the message makes sure the request has been handled before the total is
        // taken, for the refused rows too.
        QVERIFY(server->waitForError(removed ? "Removed repository entry for leaving at index 1."
                                             : "Unable to remove repository entry for leaving."));
        QCOMPARE(total(), removed ? 0u : 1u);
        if (removed) { // the freed id is given again
            Peer next;
            QCOMPARE(registerSimple(next, "next"), 1u);
        }
    }

    void query_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("byPublic");
        QTest::addColumn<quint32>("id");
        QTest::newRow("by public address") << QByteArray("found") << true << 1u;
        QTest::newRow("by private address") << QByteArray("found") << false << 1u;
        // The address is the right one here, so this row shows that the name must match as well.
        QTest::newRow("unknown name") << QByteArray("other") << true << 0u;
    }

    void query()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, byPublic);
        QFETCH(quint32, id);
        Peer owner, asker;
        QByteArray priv = ipv4Record(QByteArray("\x0a\x09\x08\x07", 4), 18100);
        // The answer is not needed, but waiting for it makes sure the entry exists before another
        // socket asks for it.
        registerAt(owner, "found", {priv});
        // An entry can be found by either address: the public one the server saw, or the private
        // one the owner reported.
        QByteArray where = byPublic ? ipv4Record(loopback(), owner.port()) : priv;
        QByteArray answer = asker.exchange(request(CW_QUERY, ++tn, 0, 0, queryPayload(name, where)), PORT);
        QCOMPARE(answer.size(), 472);
        QCOMPARE(be32(answer, 28), CW_QUERY_RESP);
        QCOMPARE(be32(answer, 40), VERSION);
        Record r = readRecord(answer, 44);
        QCOMPARE(r.id, id);
        // An entry that is not found is answered too, with a record of zeros, and the version word
        // stays the normal one.
        if (id == 0)
            QCOMPARE(r.raw, QByteArray(356, '\0'));
        else
            QCOMPARE(r.pub, loopbackAddr(owner.port()));
    }

    void relayForwardedPadded()
    {
        Peer a, b;
        quint32 idA = registerSimple(a, "sender", 1);
        quint32 idB = registerSimple(b, "receiver", 2);
        // A long relay message full of 0xAB, then a short one: the short one's forward must
        // not carry the long one's bytes.
        QByteArray longInner = request(0x80, 9, 0, 0, QByteArray(1460 - 72 - 60, char(0xAB)));
        QByteArray sent = relay(a, idB, idA, longInner, 7);
        QCOMPARE(sent.size(), 1460);
        QByteArray ack = a.receive();
        QCOMPARE(ack.size(), 260);
        QCOMPARE(be32(ack, 28), CW_RELAY_RESP);
        QCOMPARE(be32(ack, 24), tn);
        QCOMPARE(be32(ack, 32), 7u); // the relay message's token
        QCOMPARE(be32(ack, 40), VERSION);
        // The acknowledgement holds the result at 44, a second number at 48, a text from 52 and
        // the token once more at 180.
        QCOMPARE(be32s(ack, 44), 0);
        QCOMPARE(be32s(ack, 48), 0);
        QCOMPARE(ack.mid(52, 7), QByteArray("Success"));
        QCOMPARE(be32(ack, 180), 7u);
        checkTrailer(ack);
        // A message that already has the full size is passed on byte for byte.
        QCOMPARE(b.receive(), sent);

        QByteArray shortInner = request(0x80, 10);
        QCOMPARE(shortInner.size(), 60);
        sent = relay(a, idB, idA, shortInner, 8);
        QCOMPARE(sent.size(), 132);
        QCOMPARE(be32s(a.receive(), 44), 0);
        QByteArray forwarded = b.receive();
        // The forward is always 1460 bytes: the 132 that were sent, then 1328 zeros.
        QCOMPARE(forwarded.size(), 1460);
        QCOMPARE(forwarded.left(132), sent);
        QCOMPARE(forwarded.mid(132), QByteArray(1460 - 132, '\0'));
    }

    void relayRefusals_data()
    {
        QTest::addColumn<int>("dest");        // -1: the receiver's id
        QTest::addColumn<int>("src");         // -1: the sender's own id, -2: the receiver's id
        QTest::addColumn<int>("innerLength"); // -1: the inner datagram's length
        QTest::addColumn<int>("padding");     // bytes appended behind the inner datagram
        QTest::newRow("destination 0") << 0 << -1 << -1 << 0;
        QTest::newRow("destination 1000") << 1000 << -1 << -1 << 0;
        QTest::newRow("unknown destination") << 5 << -1 << -1 << 0;
        QTest::newRow("source 0") << -1 << 0 << -1 << 0;
        QTest::newRow("source 1000") << -1 << 1000 << -1 << 0;
        QTest::newRow("another endpoint's source id") << -1 << -2 << -1 << 0;
        // The inner datagram is 60 bytes, so 61 claims just one byte more than it has.
        QTest::newRow("inner length beyond the datagram") << -1 << -1 << 61 << 0;
        // The largest positive 32-bit number: adding an offset to it before comparing would
        // overflow a signed int.
        QTest::newRow("inner length huge") << -1 << -1 << 0x7FFFFFFF << 0;
        // 132 bytes and 1400 of padding make 1532. The ids and the inner length are valid, so the
        // size alone is the reason for the refusal.
        QTest::newRow("longer than 1460 bytes") << -1 << -1 << -1 << 1400;
    }

    void relayRefusals()
    {
        QFETCH(int, dest);
        QFETCH(int, src);
        QFETCH(int, innerLength);
        QFETCH(int, padding);
        Peer a, b;
        quint32 idA = registerSimple(a, "sender", 1);
        quint32 idB = registerSimple(b, "receiver", 2);
        QByteArray inner = request(0x80, 11);
        // The ids exist only once both peers have registered, so the rows use negative marks that
        // are replaced here.
        QByteArray payload = relayPayload(dest == -1 ? idB : quint32(dest),
                                          src == -1   ? idA
                                          : src == -2 ? idB
                                                      : quint32(src),
                                          inner, innerLength) +
                             QByteArray(padding, '\0');
        a.send(request(CW_RELAY, ++tn, 3, 0, payload), PORT);
        QByteArray ack = a.receive();
        QCOMPARE(ack.size(), 260);
        QCOMPARE(be32(ack, 28), CW_RELAY_RESP);
        QCOMPARE(be32s(ack, 44), -851);
        QCOMPARE(be32(ack, 40), REFUSED_RELAY);
        QCOMPARE(be32(ack, 32), 3u);
        // A refused message must not reach the receiver, not even when the destination itself was
        // valid.
        QVERIFY(b.receive(SILENCE_MS).isEmpty());
    }

    void answersLeaveThroughTheEntryTheyCameIn()
    {
        Peer a;
        quint16 from = 0;
        // One socket talks to both ports of the server. The entry made through the repository port
        // is then counted by the listing through the control port, so both share one table.
        a.send(request(CW_REG, ++tn, 0, 0, registerPayload("via-repos", 1, {})), REPOS_PORT);
        QByteArray answer = a.receive(2000, &from);
        QCOMPARE(be32(answer, 28), CW_REG_RESP);
        QCOMPARE(from, REPOS_PORT);
        a.send(request(CW_LIST, ++tn, 0, 0, listPayload(0, 7)), PORT);
        answer = a.receive(2000, &from);
        QCOMPARE(be32(answer, 44), 1u);
        QCOMPARE(from, PORT);
    }

    void entriesExpire()
    {
        // The server started by init has the ordinary lifetime. It is stopped first because the
        // new one needs the same two ports.
        QCOMPARE(server->stop(), 0);
        QVERIFY(startServer(EXPIRY_MS));
        Peer quiet, renewing;
        quint32 idQuiet = registerSimple(quiet, "quiet", 1);
        QCOMPARE(registerSimple(renewing, "renewing", 2), 2u);
        QElapsedTimer t;
        t.start();
        // Runs for at least 2000 ms, longer than the 1500 ms lifetime. Registering again about
        // every 400 ms keeps "renewing" alive under id 2, while "quiet", registered once, runs
        // out.
        while (t.elapsed() < EXPIRY_MS + 500) {
            QTest::qWait(400);
            QCOMPARE(registerSimple(renewing, "renewing", 2), 2u);
        }
        Peer asker;
        QByteArray answer = list(asker, 0, 7);
        // One entry is left. It keeps id 2, and the listing finds it in the first slot because
        // positions skip the freed id 1.
        QCOMPARE(be32(answer, 44), 1u);
        QCOMPARE(readRecord(answer, 52).name, QByteArray("renewing"));
        QVERIFY(server->waitForError("Repository entry for quiet at index 1 expired."));
        // The expired id is gone for relays too.
        relay(renewing, idQuiet, 2, request(0x80, 12));
        // The sender is still registered as id 2, so the refusal comes from the expired
        // destination.
        QCOMPARE(be32s(renewing.receive(), 44), -851);
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposServer)
#include "tst_daskel_repos_server.moc"
