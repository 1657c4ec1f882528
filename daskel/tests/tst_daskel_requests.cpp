// Header and transaction-number checks, payload checks, flow number 0 and the interface
// requests' refusals, on a real agent.
#include "agent_harness.h"

#include <QtTest>

using namespace harness;

namespace {
constexpr quint16 PORT = 19140;
// Each case that expects no answer costs this whole wait, so it is kept short.
constexpr int SILENCE_MS = 300;
// The status codes expected in these tests are 0 or negative, so 1 cannot be mistaken for one.
constexpr int NONE = 1; // expected "no answer"
} // namespace

// All tests but transactionNumbers() share one agent that is never reserved, which is why requests
// with token 0 get as far as their payload and flow checks.
class TestDaskelRequests : public QObject
{
    Q_OBJECT

    Agent agent;
    UdpClient client;
    quint32 tn = 1000;

    // Status code of the answer, or NONE when nothing came back.
    int outcome(const QByteArray &datagram)
    {
        Response r = client.exchange(datagram, PORT, SILENCE_MS);
        return r.received ? r.status : NONE;
    }

private slots:
    // If this fails, Qt Test skips the test functions, and the agent's own error output is shown
    // as the reason.
    void initTestCase() { QVERIFY2(agent.start({"-a", QString::number(PORT)}), qPrintable(agent.standardError())); }

    // A late answer to the previous case would otherwise be read as the answer to the next one.
    void init() { client.drain(); }

    void headerChecks_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("answered");
        QByteArray status = request(0x80, 1);
        // Overwrites bytes in a copy of the valid request. The replacement has the same length as
        // what it replaces, so the datagram keeps its size and only the named field differs.
        auto with = [&](int offset, const char *hex) {
            QByteArray d = status;
            QByteArray b = QByteArray::fromHex(hex);
            d.replace(offset, b.size(), b);
            return d;
        };
        QTest::newRow("plain status") << status << true;
        // Byte 0 and byte 15 each mark a message as valid by themselves. Only the row that clears
        // both is refused.
        QTest::newRow("kind byte 0 but end byte E2") << with(0, "00") << true;
        QTest::newRow("end byte 0 but kind CC") << with(15, "00") << true;
        QTest::newRow("data kind DD") << with(0, "dd") << true;
        QTest::newRow("neither kind nor end byte") << with(0, "00").replace(15, 1, QByteArray(1, '\0')) << false;
        // The magic is at byte 16, the payload length at 20, the control word at 28 and the token
        // at 32.
        QTest::newRow("version-2 magic") << with(16, "0f87c3a5") << false;
        QTest::newRow("control word 0") << with(28, "00000000") << false;
        QTest::newRow("control word 55") << with(28, "00000037") << false;
        QTest::newRow("control word 47 (unknown command)") << with(28, "0000002f") << false;
        // The header is exactly 44 bytes, and a status request needs nothing after it. One byte
        // less and the datagram is dropped.
        QTest::newRow("44-byte header alone") << status.left(44) << true;
        QTest::newRow("43 bytes") << status.left(43) << false;
        QTest::newRow("empty datagram") << QByteArray() << false;
        QTest::newRow("status with any token") << with(32, "deadbeef") << true;
        // A status request is answered without regard to its payload length field, even at the
        // largest value.
        QTest::newRow("payload length beyond the datagram") << with(20, "ffffffff") << true;
    }

    void headerChecks()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, answered);
        Response r = client.exchange(datagram, PORT, SILENCE_MS);
        QCOMPARE(r.received, answered);
        if (answered) {
            QCOMPARE(r.bytes.size(), 540);
            // An answer has its own control word: 0x81 answers 0x80.
            QCOMPARE(r.cw, 0x81u);
        }
    }

    void transactionNumbers()
    {
        // A fresh agent, so that the numbers here do not meet those of other tests.
        Agent numbered;
        const quint16 port = PORT + 1;
        QVERIFY(numbered.start({"-a", QString::number(port)}));
        // Hides the member of the same name so that the checks below go to the second agent's
        // port.
        auto outcome = [&](const QByteArray &d) {
            Response r = client.exchange(d, port, SILENCE_MS);
            return r.received ? r.status : NONE;
        };
        // Interface-info requests (36) are numbered; every answer here is -820.
        const QByteArray p = indexPayload(1000);
        // The whole answer is kept, because the repeat below must return the same bytes and not
        // just the same status.
        const QByteArray five = client.exchange(request(0x24, 5000005, 0, 0, p), port).bytes;
        QCOMPARE(parse(five).status, -820);
        QCOMPARE(client.exchange(request(0x24, 5000005, 0, 0, p), port).bytes, five); // repeat
        QCOMPARE(outcome(request(0x24, 5000004, 0, 0, p)), NONE);                     // older
        QVERIFY(numbered.waitForError(
            "amb_check_transaction_number: Invalid transaction number 5000004 - last_transaction_number 5000005"));
        // Same number, another control word: new.
        QCOMPARE(outcome(request(0x8A, 5000005, 0, 0, p)), -811); // scan of interface 1000
        // Wrap-around: 3 after 0xFFFFFFF0 is new.
        QCOMPARE(outcome(request(0x24, 0xFFFFFFF0, 0, 0, p)), -820);
        // The distance from 0xFFFFFFF0 to 3 is only 19 when counted through zero, so 3 is newer
        // although it is the smaller number.
        QCOMPARE(outcome(request(0x24, 3, 0, 0, p)), -820);
        // The last number accepted is now 3, so 2 is one step back and is dropped like 5000004
        // above.
        QCOMPARE(outcome(request(0x24, 2, 0, 0, p)), NONE);
        // This is more than half the number range ahead of 3. A signed difference would call it
        // older, so the row pins down that a plainly greater number is accepted at any distance.
        QCOMPARE(outcome(request(0x24, 0x80000010, 0, 0, p)), -820); // greater is new
        QCOMPARE(numbered.stop(), 0);
    }

    void requestOutcomes_data()
    {
        QTest::addColumn<quint32>("cw");
        QTest::addColumn<quint32>("flow");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("expected");
        const QByteArray index1 = indexPayload(1000); // beyond any interface table
        // Flow 0 is no usable flow: set-up answers -811, while connect, disconnect and listen
        // answer -812 as they do for an unknown flow.
        QTest::newRow("set-up flow 0") << 133u << 0u << QByteArray(68, '\0') << -811;
        // For destroy, 0 stands for all flows, and it succeeds even when there are none.
        QTest::newRow("destroy flow 0 (all)") << 134u << 0u << QByteArray() << 0;
        QTest::newRow("destroy unknown flow") << 134u << 5u << QByteArray() << -812;
        QTest::newRow("connect flow 0") << 135u << 0u << QByteArray() << -812;
        QTest::newRow("connect unknown flow") << 135u << 5u << QByteArray() << -812;
        QTest::newRow("disconnect flow 0") << 136u << 0u << QByteArray() << -812;
        QTest::newRow("listen flow 0") << 137u << 0u << QByteArray() << -812;
        QTest::newRow("listen unknown flow") << 137u << 9u << QByteArray() << -812;
        QTest::newRow("interface info, no such interface") << 36u << 0u << index1 << -820;
        QTest::newRow("interface info, largest index") << 36u << 0u << indexPayload(0xFFFFFFFF) << -820;
        QTest::newRow("interface info, index 0") << 36u << 0u << indexPayload(0) << -820;
        // A payload too short to hold the index gives -811, while a readable index without an
        // interface gives -820 for this request.
        QTest::newRow("interface info, no payload") << 36u << 0u << QByteArray() << -811;
        QTest::newRow("interface change, no such interface") << 37u << 0u << index1 << -820;
        // Scan and WiFi requests answer -811 for a missing interface too, so their status does not
        // tell it apart from a short payload.
        QTest::newRow("scan results, no such interface") << 35u << 0u << index1 << -811;
        QTest::newRow("scan results, 8-byte payload") << 35u << 0u << index1.left(8) << -811;
        QTest::newRow("scan, no such interface") << 138u << 0u << index1 << -811;
        QTest::newRow("OID, no interface layer") << 38u << 0u << index1 << -820;
        QTest::newRow("OID, 4-byte payload") << 38u << 0u << index1.left(4) << -811;
        QTest::newRow("WiFi connect, no such interface") << 64u << 0u << index1 + QByteArray(300, '\0') << -811;
        QTest::newRow("WiFi disconnect, no such interface") << 65u << 0u << index1 << -811;
        QTest::newRow("WiFi disconnect, 2-byte payload") << 65u << 0u << index1.left(2) << -811;
        // The clear requests have no answer even when they are carried out, so NONE does not mean
        // refused here.
        QTest::newRow("statistics clear-all") << 32u << 0u << QByteArray() << NONE;
        QTest::newRow("statistics clear") << 34u << 4u << QByteArray() << NONE;
        // Word 56 is a registration, which is for a server. An agent started without that role
        // stays silent.
        QTest::newRow("register request to a plain agent") << 56u << 0u << QByteArray(200, '\0') << NONE;
        QTest::newRow("query answer") << 61u << 0u << QByteArray() << NONE;
    }

    void requestOutcomes()
    {
        QFETCH(quint32, cw);
        QFETCH(quint32, flow);
        QFETCH(QByteArray, payload);
        QFETCH(int, expected);
        // The number must grow with each row. Several rows share a control word, and a reused
        // number would bring back the cached answer of the earlier row instead of a fresh result.
        QCOMPARE(outcome(request(cw, ++tn, 0, flow, payload)), expected);
    }

    // Comes after the silent rows on purpose of order: it shows that their silence was not the
    // agent having stopped.
    void stillAnswersStatus() { QCOMPARE(client.exchange(request(0x80, 1), PORT).bytes.size(), 540); }

    void cleanupTestCase() { QCOMPARE(agent.stop(), 0); }
};

QTEST_GUILESS_MAIN(TestDaskelRequests)
#include "tst_daskel_requests.moc"
