// The signature's CRC-32, the payload checksum, data packets and their re-stamping.
#include "checksum.h"
#include "settings.h"
#include "wire.h"

#include <QtTest>

class TestDaskelChecksum : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions, so the CRC is set up before any of them
    // signs a header.
    void initTestCase() { amb_crc32_init(); }

    void crcOfSignatureBytes()
    {
        uint8_t sig[16] = {0xDD, 0x01};
        // Byte 15 lies outside the CRC, which covers bytes 0 to 10 and is stored in bytes 11 to
        // 14.
        sig[15] = 0xE2;
        amb_sign_header(sig);
        // The standard CRC-32 (IEEE 802.3) of DD 01 00 00 00 00 00 00 00 00 00.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(sig + 11), 4).toHex(), QByteArray("6e7f8e40"));
        const uint8_t check[] = "123456789";
        // 0xCBF43926 is the well-known CRC-32 check value of these nine digits. The length 9
        // leaves out the string's terminating zero.
        QCOMPARE(amb_crc32(check, 9), 0xCBF43926u);
    }

    void checksumMakesTheMessageSumTo3704_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("zero bytes") << 4;
        QTest::newRow("command response") << 260;
        QTest::newRow("status answer") << 540;
        QTest::newRow("odd") << 61;
    }

    // The last four bytes are the place for the checksum: two zero bytes, then the word. With
    // length 4 nothing is summed before it, so the word is 0x3704 itself.
    void checksumMakesTheMessageSumTo3704()
    {
        QFETCH(int, length);
        QByteArray m(length, '\0');
        for (int i = 0; i < length - 4; ++i)
            m[i] = char(i * 37 + 11);
        auto *p = reinterpret_cast<uint8_t *>(m.data());
        amb_payload_checksum(p + length - 4, p, length - 4);
        QCOMPARE(m.mid(length - 4, 2), QByteArray(2, '\0'));
        if (length == 4)
            QCOMPARE(amb_get16(p + 2), uint16_t(0x3704));
        // At length 61 the word occupies bytes 59 and 60, across the 16-bit pairs counted from the
        // start. It is therefore summed on its own and passed as the starting value for the first
        // 59 bytes.
        if (length % 2 == 0)
            QCOMPARE(amb_ones_sum(p, length), uint16_t(0x3704));
        else // the odd message's checksum word sits at an odd offset; the sum counts it swapped
            QCOMPARE(amb_ones_sum(p, length - 2, amb_ones_sum(p + length - 2, 2)), uint16_t(0x3704));
    }

    void checksumWithBorrow()
    {
        // A sum above 0x3704 borrows: 0x3704 - 0xFFFF in ones'-complement is 0x3704.
        uint8_t m[6] = {0xFF, 0xFF};
        amb_payload_checksum(m + 2, m, 2);
        QCOMPARE(amb_get16(m + 4), uint16_t(0x3704));
        // 0xFFFF + 0x0000 + 0x3704 = 0x13703, and the carry folds back to 0x3704.
        QCOMPARE(amb_ones_sum(m, 6), uint16_t(0x3704));
    }

    void dataPacketLayout()
    {
        // The packet builder takes its transaction number from this global, so it is set here to
        // make the word checked below known.
        amb_data_tn = 1;
        uint8_t buf[AMB_BUF_SIZE] = {};
        // 44 header bytes, 3 of payload and 12 of trailer make 59. A payload this short holds only
        // the first three bytes of the fill word, a1 b2 c3.
        QCOMPARE(amb_build_data_pkt(0x123456, buf, 3, 0xA1B2C3D4), 59);
        QCOMPARE(buf[0], uint8_t(0xDD));
        QCOMPARE(amb_get_le(buf + 1, 3), uint64_t(0x123456));
        QCOMPARE(buf[15], uint8_t(0xE2));
        QCOMPARE(amb_get32(buf + AMB_OFF_PAYLOAD_LEN), 3u);
        QCOMPARE(amb_get32(buf + AMB_OFF_TN), 1u);
        QCOMPARE(amb_get32(buf + AMB_OFF_CW), 8u);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf + 44), 3).toHex(), QByteArray("a1b2c3"));
        QCOMPARE(amb_get_le(buf + 11, 4), uint64_t(amb_crc32(buf, 11)));

        QCOMPARE(amb_build_data_pkt(1, buf, 5000, 0x01010101), 2456); // cut to 2400
    }

    void restampedPacketMatchesFreshChecksum_data()
    {
        QTest::addColumn<int>("payload");
        // Odd and even payloads differ in where the checksum word falls: a 3-byte payload gives a
        // 59-byte packet with the word at offset 57, a 100-byte one gives 156 bytes with the word
        // at 154.
        QTest::newRow("even") << 100;
        QTest::newRow("odd") << 3;
        QTest::newRow("largest") << 2400;
    }

    void restampedPacketMatchesFreshChecksum()
    {
        QFETCH(int, payload);
        uint8_t buf[AMB_BUF_SIZE] = {};
        int len = amb_build_data_pkt(77, buf, payload, 0xCAFEF00D);
        // Re-stamping changes byte 4, the six stamp bytes and the CRC over them, so the checksum
        // at the packet's end has to change as well. The payload length is passed along with the
        // buffer.
        amb_update_signature(buf, 42, 0x0000123456789ABCull, payload);
        QCOMPARE(buf[4], uint8_t(42));
        QCOMPARE(amb_get_le(buf + 5, 6), uint64_t(0x123456789ABC));
        QCOMPARE(amb_get_le(buf + 11, 4), uint64_t(amb_crc32(buf, 11)));
        uint8_t fresh[AMB_BUF_SIZE];
        memcpy(fresh, buf, size_t(len));
        // Sums everything except the last four bytes, so the checksum already in the copy does not
        // enter the new one. Both ways must give the same word.
        amb_payload_checksum(fresh + len - 4, fresh, len - 4);
        QCOMPARE(amb_get16(buf + len - 2), amb_get16(fresh + len - 2));
    }
};

QTEST_GUILESS_MAIN(TestDaskelChecksum)
#include "tst_daskel_checksum.moc"
