/*
 * Checks the address value types against literal bytes and texts: the two forms of a six-octet
 * address, the test for MAC text, and the address record read from a big-endian stream. A function
 * ending in _data fills a table, and its namesake runs once for each row. Nothing is sent or
 * received here, so the tests share no state.
 */
#include "endptaddrport.h"
#include "sixoctetaddress.h"

#include <QDataStream>
#include <QHash>
#include <QtTest>

class TestAmbAddress : public QObject
{
    Q_OBJECT

private slots:
    void sixOctetAddressText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("mac") << QByteArray::fromHex("001A2B3C4D5E") << "00:1a:2b:3c:4d:5e";
        QTest::newRow("zero") << QByteArray(6, '\0') << "00:00:00:00:00:00";
        QTest::newRow("broadcast") << QByteArray::fromHex("FFFFFFFFFFFF") << "ff:ff:ff:ff:ff:ff";
        QTest::newRow("short input") << QByteArray::fromHex("0102") << "01:02:00:00:00:00";
    }

    void sixOctetAddressText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);

        SixOctetAddress address;
        address.setBytes(bytes);
        QCOMPARE(address.toString(), text);
        // Missing octets count as zero: 0102 is padded to eight bytes and cut to six, giving
        // 010200000000.
        QCOMPARE(address.toBytes(), (bytes + QByteArray(6, '\0')).left(6));
    }

    void unknownOctets()
    {
        SixOctetAddress address;
        QCOMPARE(address.toString(), QStringLiteral("00:00:00:00:00:00"));
        // An unknown octet shows as XX in the text but as FF in the bytes, so the byte form cannot
        // tell it from a real 255.
        address.setOctet(0, SixOctetAddress::Unknown);
        address.setOctet(5, 0xAB);
        QCOMPARE(address.toString(), QStringLiteral("XX:00:00:00:00:ab"));
        QCOMPARE(address.toBytes(), QByteArray::fromHex("FF00000000AB"));
        address.clear();
        QCOMPARE(address, SixOctetAddress());
    }

    void macAddressText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isMac");

        QTest::newRow("lower") << "00:1a:2b:3c:4d:5e" << true;
        QTest::newRow("upper") << "00:1A:2B:3C:4D:5E" << true;
        // The whole text has to match, so a single blank at the end is enough for a refusal.
        QTest::newRow("trailing blank") << "00:1a:2b:3c:4d:5e " << false;
        QTest::newRow("dashes") << "00-1a-2b-3c-4d-5e" << false;
        QTest::newRow("five groups") << "00:1a:2b:3c:4d" << false;
        QTest::newRow("seven groups") << "00:1a:2b:3c:4d:5e:6f" << false;
        QTest::newRow("not hex") << "00:1a:2b:3c:4d:5g" << false;
        QTest::newRow("unknown octet") << "XX:1a:2b:3c:4d:5e" << false;
        QTest::newRow("empty") << "" << false;
    }

    void macAddressText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isMac);
        QCOMPARE(isMacAddressText(text), isMac);
    }

    void addressRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint32>("port");

        // A record takes 24 bytes: the family in the first two, the port as a 32-bit word at
        // offset 4 (0x46B4 is 18100) and 16 bytes for the address, of which IPv4 uses the first
        // four.
        QTest::newRow("ipv4") << QByteArray::fromHex("00020010000046B4C0A80102000000000000000000000000")
                              << "192.168.1.2" << 18100u;
        QTest::newRow("ipv6") << QByteArray::fromHex("000A001C00000050FE800000000000000000000000000001")
                              << "fe80::1" << 80u;
        // With an unknown family the port is dropped too: the record holds 18100, but 0 is
        // expected.
        QTest::newRow("unknown family") << QByteArray::fromHex("00170010000046B4C0A80102000000000000000000000000")
                                        << QString() << 0u;
    }

    void addressRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, address);
        QFETCH(quint32, port);

        // Four marker bytes after the record show that read() consumes exactly 24 bytes, for an
        // unknown family as well; otherwise a following field would be read from the wrong place.
        const QByteArray follower = QByteArray::fromHex("CAFEBABE");
        QDataStream in(record + follower);
        in.setByteOrder(QDataStream::BigEndian);
        const EndptAddrPort value = EndptAddrPort::read(in);
        QCOMPARE(value.address().isNull(), address.isEmpty());
        if (!address.isEmpty())
            QCOMPARE(value.address(), QHostAddress(address));
        QCOMPARE(value.port(), port);

        quint32 next = 0;
        in >> next;
        QCOMPARE(next, 0xCAFEBABEu);
    }

    void truncatedRecordReadsZeros()
    {
        // Ten bytes, ending halfway through the IPv4 address. The complete port survives, while
        // the two address bytes present are not used for a partial 192.168.0.0.
        QDataStream in(QByteArray::fromHex("00020000000046B4C0A8"));
        in.setByteOrder(QDataStream::BigEndian);
        const EndptAddrPort value = EndptAddrPort::read(in);
        QCOMPARE(value.port(), 18100u);
        QCOMPARE(value.address(), QHostAddress(QStringLiteral("0.0.0.0")));
    }

    void hashKeyAndEquality()
    {
        const EndptAddrPort a(QHostAddress(QStringLiteral("10.0.0.1")), 18100);
        const EndptAddrPort b(QHostAddress(QStringLiteral("10.0.0.1")), 18100);
        const EndptAddrPort c(QHostAddress(QStringLiteral("10.0.0.1")), 18200);
        QVERIFY(a == b);
        QVERIFY(a != c);
        QCOMPARE(qHash(a), qHash(qMakePair(a.address(), a.port())));

        QHash<EndptAddrPort, int> hash;
        hash.insert(a, 1);
        // Equal to the first key, so this replaces the value 1 with 2 and adds no entry; only the
        // other port makes a second one.
        hash.insert(b, 2);
        hash.insert(c, 3);
        QCOMPARE(hash.size(), 2);
        QCOMPARE(hash.value(a), 2);
        QVERIFY(EndptAddrPort().address().isNull());
    }
};

QTEST_GUILESS_MAIN(TestAmbAddress)
#include "tst_ambaddress.moc"
