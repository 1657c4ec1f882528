// Reservation, release, the reservation token and the answer cache on a real agent.
#include "agent_harness.h"

#include <QtTest>

using namespace harness;

namespace {
constexpr quint16 PORT = 19120;
// Both tokens are non-zero, since 0 is what the agent reports when nobody holds it.
constexpr quint32 TOKEN = 0x5EC0DE01;
constexpr quint32 OTHER = 0x0BAD0BAD;
constexpr int SILENCE_MS = 300; // how long a refused request is waited for
} // namespace

// One agent serves all the tests, so each test that reserves it must also release it, or the next
// reservation is refused with -819.
class TestDaskelReservation : public QObject
{
    Q_OBJECT

    Agent agent;
    UdpClient client;
    // Shared by all tests and raised for each new request, because a repeated number gets the
    // cached answer and an older one gets none.
    quint32 tn = 100;

    QByteArray status() { return client.exchange(request(0x80, ++tn), PORT).bytes; }

private slots:
    void initTestCase() { QVERIFY2(agent.start({"-a", QString::number(PORT)}), qPrintable(agent.standardError())); }

    void init() { client.drain(); }

    void reserveQueryRelease()
    {
        Response r = client.exchange(request(0x82, ++tn, TOKEN, 0, reservePayload("labpc:tester:4242:sv")), PORT);
        QVERIFY(r.received);
        // Reserve (0x82) is answered with word 0x8F, carrying the request's number, the status and
        // the token now in force.
        QCOMPARE(r.cw, 0x8Fu);
        QCOMPARE(r.tn, tn);
        QCOMPARE(r.status, 0);
        QCOMPARE(be32(r.bytes, 32), TOKEN);

        QByteArray s = status();
        QCOMPARE(be32(s, 32), TOKEN);
        // Only the low byte of this word is the reserved flag; the mask leaves the other bits out
        // of the check.
        QCOMPARE(be32(s, 40) & 0xFF, 1u); // reserved
        QCOMPARE(s.mid(180, 20), QByteArray("labpc:tester:4242:sv"));
        // The tag's length is stored separately at byte 308, right behind the 128-byte tag field
        // that starts at 180.
        QCOMPARE(be32(s, 308), 20u);

        // The refusal must also leave the holder's tag as it was, which the next status shows.
        r = client.exchange(request(0x82, ++tn, OTHER, 0, reservePayload("intruder")), PORT);
        QCOMPARE(r.status, -819);
        QCOMPARE(status().mid(180, 20), QByteArray("labpc:tester:4242:sv"));

        // A request that needs the token: a wrong one is dropped, the right one answered.
        QVERIFY(!client.exchange(request(0x24, ++tn, OTHER, 0, indexPayload(1000)), PORT, SILENCE_MS).received);
        // Getting -820 shows that the request passed the token check and reached the interface
        // lookup.
        r = client.exchange(request(0x24, ++tn, TOKEN, 0, indexPayload(1000)), PORT);
        QCOMPARE(r.status, -820); // no interface 1000

        // Release needs no token and frees the agent for anyone.
        r = client.exchange(request(0x84, ++tn), PORT);
        QCOMPARE(r.status, 0);
        QCOMPARE(be32(r.bytes, 32), 0u);
        s = status();
        // After the release the token, the flag and the tag length are all back to 0.
        QCOMPARE(be32(s, 32), 0u);
        QCOMPARE(be32(s, 40) & 0xFF, 0u);
        QCOMPARE(be32(s, 308), 0u);
        // The token refused above is accepted now that the agent is free.
        QCOMPARE(client.exchange(request(0x82, ++tn, OTHER, 0, reservePayload("next")), PORT).status, 0);
        QCOMPARE(client.exchange(request(0x84, ++tn), PORT).status, 0);
    }

    void longTagKeepsFirst128Bytes()
    {
        QByteArray tag(200, 'T');
        QCOMPARE(client.exchange(request(0x82, ++tn, TOKEN, 0, reservePayload(tag)), PORT).status, 0);
        QByteArray s = status();
        QCOMPARE(s.mid(180, 128), QByteArray(128, 'T'));
        // The reported length is that of the kept part, 128, not the 200 bytes sent.
        QCOMPARE(be32(s, 308), 128u);
        QCOMPARE(client.exchange(request(0x84, ++tn), PORT).status, 0);
    }

    void shortReservePayloadIsRefused()
    {
        // 100 bytes are fewer than a reserve payload needs, so nothing is taken from them and the
        // agent stays free.
        Response r = client.exchange(request(0x82, ++tn, TOKEN, 0, QByteArray(100, 'a')), PORT);
        QCOMPARE(r.status, -811);
        QCOMPARE(be32(status(), 40) & 0xFF, 0u);
    }

    void repeatedRequestGetsCachedAnswerAtItsSource()
    {
        const quint32 n = ++tn;
        const QByteArray req = request(0x24, n, 0, 0, indexPayload(1000));
        const QByteArray first = client.exchange(req, PORT).bytes;
        QCOMPARE(parse(first).status, -820);

        // Byte equality covers the whole message, so an answer built anew with any differing field
        // would fail here.
        QCOMPARE(client.exchange(req, PORT).bytes, first);
        // The same request from another address: the cached answer goes to that address.
        UdpClient other;
        QCOMPARE(other.exchange(req, PORT).bytes, first);
        // The first sender must get no second copy when the repeat comes from elsewhere.
        QVERIFY(client.receive(SILENCE_MS).isEmpty());
    }

    void statisticsResetKeepsReservation()
    {
        QCOMPARE(client.exchange(request(0x82, ++tn, TOKEN, 0, reservePayload("holder")), PORT).status, 0);
        // Clear-all has no answer, so the silence is expected. The status below shows that the
        // reservation outlived the request.
        QVERIFY(!client.exchange(request(0x20, ++tn, TOKEN), PORT, SILENCE_MS).received);
        QByteArray s = status();
        QCOMPARE(be32(s, 40) & 0xFF, 1u);
        QCOMPARE(be32(s, 32), TOKEN);
        // The flag alone would not prove it: another token must still be turned away.
        QCOMPARE(client.exchange(request(0x82, ++tn, OTHER, 0, reservePayload("x")), PORT).status, -819);
        QCOMPARE(client.exchange(request(0x84, ++tn), PORT).status, 0);
    }

    void cleanupTestCase() { QCOMPARE(agent.stop(), 0); }
};

QTEST_GUILESS_MAIN(TestDaskelReservation)
#include "tst_daskel_reservation.moc"
