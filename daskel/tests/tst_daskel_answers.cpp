// The status answer and the command response, byte for byte, from a real agent.
#include "agent_harness.h"

#include <QtTest>

#include <cstring>

using namespace harness;

namespace {
constexpr quint16 PORT = 19100;

// Bitwise CRC-32 (IEEE 802.3), independent of the agent's table.
quint32 crc32(const QByteArray &bytes)
{
    // The register starts at all ones, the bytes go in lowest bit first, which is why the
    // polynomial is the reflected 0xEDB88320, and the result is inverted at the end.
    quint32 c = 0xFFFFFFFF;
    for (char ch : bytes) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
    }
    return ~c;
}

// The 12-byte answer signature and header words of an agent answer.
QByteArray answerHeader(const QByteArray &stamp, quint32 payloadLen, quint32 tn, quint32 cw, quint32 token,
                        quint32 version)
{
    // The signature takes bytes 0 to 15 and the big-endian words run from 16 to 43. Bytes not set
    // here, such as the word at 36, are expected to be zero.
    QByteArray h(44, '\0');
    h[0] = char(0xCC);
    h.replace(5, 6, stamp);
    // The CRC covers bytes 0 to 10, so the stamp has to be in place first. It is stored lowest
    // byte first, unlike the words after the signature.
    quint32 crc = crc32(h.left(11));
    for (int i = 0; i < 4; ++i)
        h[11 + i] = char(crc >> (8 * i));
    h[15] = char(0xE2);
    putBe32(h, 16, 0x1F87C3A5);
    putBe32(h, 20, payloadLen);
    putBe32(h, 24, tn);
    putBe32(h, 28, cw);
    putBe32(h, 32, token);
    putBe32(h, 40, version);
    return h;
}

// Trailer: ten zero bytes, then the word that makes the whole message sum to 0x3704.
void appendTrailer(QByteArray &m)
{
    // The sum is taken while the checksum word is still zero, so it is the sum of everything else.
    // A sum above 0x3704 needs the end-around borrow of ones'-complement: for 0x3705 the word is
    // 0xFFFE, and 0x3705 + 0xFFFE = 0x13703 folds to 0x3704.
    m += QByteArray(12, '\0');
    quint16 s = onesSum(m);
    quint32 c = 0x3704u - s;
    if (s > 0x3704)
        c -= 1;
    m[m.size() - 2] = char(c >> 8);
    m[m.size() - 1] = char(c);
}

QByteArray field(const QByteArray &text, int size)
{
    return text.left(size).leftJustified(size, '\0');
}
} // namespace

class TestDaskelAnswers : public QObject
{
    Q_OBJECT

    Agent agent;
    // One agent and one client serve the whole class, so a test that changes the agent's state has
    // to undo it before it ends.
    UdpClient client;

private slots:
    void initTestCase()
    {
        QVERIFY2(agent.start({"-a", QString::number(PORT), "-n", "lab agent 7"}), qPrintable(agent.standardError()));
    }

    void statusAnswerByteForByte()
    {
        QByteArray req = request(0x80, 7);
        QCOMPARE(req.size(), 60);
        const QByteArray stamp = QByteArray::fromHex("0102030405f6");
        req.replace(5, 6, stamp);
        // Byte 4 is set in the request, but the expected answer has zero there: the six stamp
        // bytes come back, this one does not.
        req[4] = char(9);
        const QByteArray answer = client.exchange(req, PORT).bytes;

        QByteArray expected = answerHeader(stamp, 484, 7, 0x81, 0, 0x03101F00);
        QByteArray payload(484, '\0');
        putBe32(payload, 0, 29);
        payload.replace(4, 128, field("lab agent 7", 128));
        // The length of the text before it: "lab agent 7" has 11 characters, and the version text
        // below has 20.
        putBe32(payload, 132, 11);
        putBe32(payload, 264, 0);
        payload.replace(268, 128, field("3.2.0, 2010.12.16.05", 128));
        putBe32(payload, 396, 20);
        putBe32(payload, 408, 3);    // control entry's layer: UDP
        putBe32(payload, 412, PORT); // control entry's port
        // The interface count and mask are the interface layer's; the mask covers the count.
        const quint32 count = be32(answer, 464);
        // Payload offsets 420 and 424 lie behind the 44-byte header, hence 464 and 468. Both
        // values depend on the machine, so they are checked for consistency and then copied into
        // the expected payload. With 3 interfaces the mask must be below 8; a count of 32 is
        // tested first because shifting a 32-bit value by 32 is undefined.
        const quint32 mask = be32(answer, 468);
        QVERIFY(count <= 32);
        QVERIFY(count == 32 || mask < (1u << count));
        putBe32(payload, 420, count);
        putBe32(payload, 424, mask);
        expected += payload;
        appendTrailer(expected);

        // 44 header bytes, 484 of payload and 12 of trailer.
        QCOMPARE(answer.size(), 540);
        QCOMPARE(answer.toHex(), expected.toHex());
        QCOMPARE(onesSum(answer), quint16(0x3704));
    }

    void commandResponseLayout()
    {
        // The same payload is sent twice with different tokens. The first request, with 0x11,
        // succeeds; the second, with 0x22, must be answered with status -819 and the token 0x11 of
        // the first in the header.
        QByteArray payload = reservePayload("owner");
        QCOMPARE(client.exchange(request(0x82, 1, 0x11, 0, payload), PORT).status, 0);
        QByteArray stamp = QByteArray::fromHex("aabbccddeeff");
        QByteArray req = request(0x82, 2, 0x22, 0, payload);
        req.replace(5, 6, stamp);
        const QByteArray answer = client.exchange(req, PORT).bytes;

        QByteArray expected = answerHeader(stamp, 204, 2, 0x8F, 0x11, 0x03101F01);
        QByteArray body(204, '\0');
        putBe32(body, 0, quint32(-819));
        // The text comes from the C library at run time, so the expected bytes follow its wording
        // for error 0 on the machine that runs the test.
        const QByteArray text(strerror(0));
        body.replace(8, 128, field(text, 128));
        putBe32(body, 136, quint32(text.size()));
        expected += body;
        appendTrailer(expected);

        QCOMPARE(answer.size(), 260);
        // -819 as a 32-bit two's-complement word: 0x100000000 - 0x333 = 0xFFFFFCCD.
        QCOMPARE(answer.mid(44, 4).toHex(), QByteArray("fffffccd"));
        QCOMPARE(answer.toHex(), expected.toHex());
        // The shared agent has to accept this request too, sent after the responses have been
        // compared.
        QCOMPARE(client.exchange(request(0x84, 3), PORT).status, 0);
    }

    void longNameIsCut()
    {
        Agent named;
        // The shared agent still holds PORT, so the second agent needs a port of its own.
        const quint16 port = PORT + 1;
        QVERIFY(named.start({"-a", QString::number(port), "-n", QString(200, QLatin1Char('x'))}));
        const QByteArray answer = client.exchange(request(0x80, 1), port).bytes;
        QCOMPARE(answer.size(), 540);
        QCOMPARE(answer.mid(48, 128), QByteArray(128, 'x'));
        // The name field is at 44 + 4 = 48 and its length word at 44 + 132 = 176. The length must
        // be that of the cut name, 128, not the 200 characters given.
        QCOMPARE(be32(answer, 176), 128u);
        QCOMPARE(named.stop(), 0);
    }

    void cleanupTestCase() { QCOMPARE(agent.stop(), 0); }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(TestDaskelAnswers)
#include "tst_daskel_answers.moc"
