// The server's endpoint table on its own: ids and the free list, bucket keys, refresh,
// lookup, removal, the listing walk, expiry and the endpoint record's bytes.
#include "platform.h"
#include "repos_table.h"
#include "timers.h"

#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// Bytes go into addr in reading order and the port stays a plain number. Everything else is zero
// from the initialiser, so two addresses built from the same arguments are equal in full.
ba_addr ipv4(quint8 a, quint8 b, quint8 c, quint8 d, quint16 port)
{
    ba_addr x = {};
    x.kind = 1;
    x.length = 4;
    x.addr[0] = a;
    x.addr[1] = b;
    x.addr[2] = c;
    x.addr[3] = d;
    x.port = port;
    return x;
}

// The two public addresses differ only in their port, which is enough to make them different
// sources to the table.
const ba_addr PUBLIC_A = ipv4(127, 0, 0, 1, 40001);
const ba_addr PUBLIC_B = ipv4(127, 0, 0, 1, 40002);
// As a first private address this gives bucket key 10 + 256 * (0 mod 4) = 10, the chain that
// entries made by add() land in by default.
const ba_addr PRIVATE_1 = ipv4(10, 0, 0, 1, 18100);

// A null priv registers an entry with a private count of 0. Otherwise exactly one private address
// is passed, and it decides the entry's chain.
uint32_t add(const char *name, const ba_addr &pub, const ba_addr *priv = &PRIVATE_1, uint32_t type = 1)
{
    return repos_add_entry(name, type, priv ? 1 : 0, priv, pub);
}

} // namespace

// The table, its clock amb_now and the expiry length are globals. The tests set the clock by hand
// instead of waiting, and call the table's functions directly with no agent process or socket.
class TestDaskelReposTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { amb_OS_set_stderr(fopen("/dev/null", "w")); }

    // Qt Test runs this before each test function and each data row, so every case starts with an
    // empty table whose first id is 1. The expiry length is restored too, because expiry()
    // shortens it.
    void init()
    {
        amb_now = 1000000;
        repos_expiry_us = REPOS_EXPIRY_US;
        repos_init();
    }

    void keys_data()
    {
        QTest::addColumn<int>("b");
        QTest::addColumn<quint32>("key");
        // Only the two low bits of b count: 1 gives 10 + 256 = 266, 3 gives 10 + 768 = 778, 4
        // falls back to 10, and 255 mod 4 = 3 gives 778 again.
        QTest::newRow("b 0") << 0 << 10u;
        QTest::newRow("b 1") << 1 << 266u;
        QTest::newRow("b 3") << 3 << 778u;
        QTest::newRow("b 4 wraps") << 4 << 10u;
        QTest::newRow("b 255") << 255 << 778u;
    }

    void keys()
    {
        QFETCH(int, b);
        QFETCH(quint32, key);
        QCOMPARE(ba_key(ipv4(10, quint8(b), 200, 201, 1)), key); // a + 256 * (b mod 4)
        ba_addr v6 = {};
        v6.kind = 2;
        v6.length = 16;
        v6.addr[12] = 10;
        v6.addr[13] = quint8(b);
        QCOMPARE(ba_key(v6), key); // IPv6: bytes 12 to 15
        // An address without a kind has key 0. Entries registered without private addresses are
        // filed there.
        QCOMPARE(ba_key(ba_addr{}), 0u);
    }

    void idsComeFromTheFreeList()
    {
        QCOMPARE(add("a", PUBLIC_A), 1u);
        QCOMPARE(add("b", PUBLIC_B), 2u);
        QCOMPARE(repos_in_use, 2u);
        // Removal takes the first private address to pick the chain, then matches name and public
        // address. It returns the id it freed, or 0 when nothing matched.
        QCOMPARE(repos_remove_entry("a", PRIVATE_1, PUBLIC_A), 1u);
        QCOMPARE(repos_in_use, 1u);
        QVERIFY(!repos_id_in_use(1));
        QCOMPARE(add("c", PUBLIC_A), 1u); // the id freed last is given next
        // Id 1 has been taken again and 2 was never freed, so the next unused id is 3.
        QCOMPARE(add("d", ipv4(127, 0, 0, 1, 40004)), 3u);
    }

    void refreshOrAdd_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("publicPort");
        QTest::addColumn<int>("firstPrivateB"); // second byte of the first private address
        QTest::addColumn<quint32>("id");
        QTest::newRow("same name, source and first private") << QByteArray("a") << 40001 << 0 << 1u;
        // The second byte 4 gives 4 mod 4 = 0 and so key 10 again. The private address itself is
        // not compared, so the entry is refreshed.
        QTest::newRow("other private address, same key") << QByteArray("a") << 40001 << 4 << 1u;
        // Key 266 leads to another chain, where the existing entry is not seen, so the same name
        // and source get a second entry.
        QTest::newRow("other private address, other key") << QByteArray("a") << 40001 << 1 << 2u;
        QTest::newRow("other name") << QByteArray("z") << 40001 << 0 << 2u;
        QTest::newRow("other source port") << QByteArray("a") << 40009 << 0 << 2u;
    }

    void refreshOrAdd()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, publicPort);
        QFETCH(int, firstPrivateB);
        QFETCH(quint32, id);
        QCOMPARE(add("a", PUBLIC_A), 1u);
        ba_addr privs[2] = {ipv4(10, quint8(firstPrivateB), 0, 1, 18100), ipv4(192, 168, 0, 9, 18100)};
        amb_now += 5000000;
        // Type and private count differ from the first registration, so the checks below show that
        // a refresh overwrites the stored fields and does not merely extend the expiry.
        QCOMPARE(repos_add_entry(name.constData(), 0, 2, privs, ipv4(127, 0, 0, 1, quint16(publicPort))), id);
        // The expected id doubles as the expected count: a refresh leaves one entry with id 1, an
        // addition makes two with the new one at id 2.
        QCOMPARE(repos_in_use, id);
        const repos_entry &e = repos_table[id];
        QCOMPARE(e.type, 0u);
        QCOMPARE(e.private_count, 2u);
        QVERIFY(ba_equal(e.privates[1], privs[1]));
        QCOMPARE(e.expiry, amb_now + REPOS_EXPIRY_US);
    }

    void fullTable()
    {
        // Id 0 means "no entry", so the usable ids are 1 to REPOS_TABLE_SIZE - 1. Splitting i over
        // two address bytes keeps each source distinct, while the name and key are the same for
        // all, which puts them in one chain.
        for (int i = 1; i < REPOS_TABLE_SIZE; ++i)
            QCOMPARE(add("n", ipv4(127, 0, quint8(i >> 8), quint8(i), 1)), quint32(i));
        QCOMPARE(repos_in_use, 999u);
        QCOMPARE(add("one-more", PUBLIC_A), 0u);
        QCOMPARE(repos_in_use, 999u);
        // A refresh still works when the table is full.
        QCOMPARE(add("n", ipv4(127, 0, 0, 5, 1)), 5u);
    }

    void countAboveEightIsRefused()
    {
        ba_addr privs[9] = {};
        // Nine addresses are refused as a whole, not cut to eight, and no id is used up.
        QCOMPARE(repos_add_entry("x", 1, 9, privs, PUBLIC_A), 0u);
        QCOMPARE(repos_in_use, 0u);
    }

    void find()
    {
        ba_addr privs[2] = {PRIVATE_1, ipv4(172, 16, 5, 5, 18100)};
        QCOMPARE(repos_add_entry("host", 1, 2, privs, PUBLIC_A), 1u);
        amb_now += 60000000;
        QCOMPARE(repos_find_entry("host", privs[1]), 1u); // another chain: found by the full walk
        // A successful lookup renews the entry as a registration does, counted from the moved
        // clock.
        QCOMPARE(repos_table[1].expiry, amb_now + REPOS_EXPIRY_US);
        QCOMPARE(repos_find_entry("host", PUBLIC_A), 1u);
        QCOMPARE(repos_find_entry("other", PUBLIC_A), 0u);
        // The port is part of the match: the right host and name with port 1 find nothing.
        QCOMPARE(repos_find_entry("host", ipv4(127, 0, 0, 1, 1)), 0u);
    }

    void entryWithoutPrivatesIsFiledUnderKeyZero()
    {
        QCOMPARE(add("bare", PUBLIC_A, nullptr), 1u);
        QCOMPARE(repos_remove_entry("bare", PRIVATE_1, PUBLIC_A), 0u); // wrong chain
        // The empty address has key 0, so this removal searches the chain the entry is in.
        QCOMPARE(repos_remove_entry("bare", ba_addr{}, PUBLIC_A), 1u);
    }

    void listWalk()
    {
        for (quint16 i = 1; i <= 6; ++i)
            add("e", ipv4(127, 0, 0, 1, i));
        QCOMPARE(repos_remove_entry("e", PRIVATE_1, ipv4(127, 0, 0, 1, 2)), 2u);
        uint32_t ids[3] = {};
        // Removing id 2 leaves 1, 3, 4, 5 and 6. The walk skips the gap and stops when the three
        // places in ids are filled.
        QCOMPARE(repos_list(0, 7, ids, 3), 3);
        QCOMPARE(QList<uint32_t>({ids[0], ids[1], ids[2]}), QList<uint32_t>({1, 3, 4}));
        // The start is a position in the listing, not an id: skipping three entries passes 1, 3
        // and 4, leaving 5 and 6.
        QCOMPARE(repos_list(3, 10, ids, 3), 2);
        QCOMPARE(QList<uint32_t>({ids[0], ids[1]}), QList<uint32_t>({5, 6}));
        // Only five entries exist, at positions 0 to 4, so a start of 5 is past the end.
        QCOMPARE(repos_list(5, 12, ids, 3), 0);
        QCOMPARE(repos_list(-3, -1, ids, 3), 0);
    }

    void expiry()
    {
        repos_expiry_us = 10000000;
        QCOMPARE(add("old", PUBLIC_A), 1u);
        amb_now += 6000000;
        QCOMPARE(add("young", PUBLIC_B), 2u);
        // "old" registered at 1000000 and ends at 11000000. This sweep is at 10999999, one
        // microsecond early; the next one, at exactly the expiry time, removes it.
        repos_sweep_expired(amb_now + 3999999);
        QCOMPARE(repos_in_use, 2u);
        repos_sweep_expired(amb_now + 4000000); // 10 s after "old" registered
        QCOMPARE(repos_in_use, 1u);
        QVERIFY(!repos_id_in_use(1));
        QVERIFY(repos_id_in_use(2));
        amb_now += 5000000;
        // At 12000000 the renewal moves the end from 17000000 to 22000000, so the sweep at
        // 21999999 keeps the entry.
        QCOMPARE(add("young", PUBLIC_B), 2u); // renewed
        repos_sweep_expired(amb_now + 9999999);
        QCOMPARE(repos_in_use, 1u);
        QCOMPARE(add("new", PUBLIC_A), 1u); // the expired id is free again
        // "new" was also registered at 12000000, so both entries end at 22000000 and go in one
        // sweep.
        repos_sweep_expired(amb_now + 10000000);
        QCOMPARE(repos_in_use, 0u);
    }

    void endpointRecordBytes()
    {
        ba_addr privs[2] = {ipv4(10, 1, 2, 3, 18100), ba_addr{}};
        QCOMPARE(repos_add_entry("lab-pc", 1, 2, privs, ipv4(127, 0, 0, 1, 0xABCD)), 1u);
        uint8_t rec[ENDPT_RECORD_LEN];
        // A non-zero fill makes any byte the function leaves unwritten show up in the comparison.
        memset(rec, 0xEE, sizeof rec);
        repos_fill_endpt_record(1, rec);
        QByteArray b(reinterpret_cast<const char *>(rec), ENDPT_RECORD_LEN);
        QByteArray expected(ENDPT_RECORD_LEN, '\0');
        expected.replace(0, 6, "lab-pc");
        // Numbers are four bytes, high byte first, so small values sit in the last byte of their
        // field: the id in bytes 128 to 131, the type up to 135, the count up to 139.
        expected[131] = 1; // id
        expected[135] = 1; // type
        expected[139] = 2; // private count
        expected[143] = 4; // first private: length 4, 10.1.2.3, port 18100
        expected.replace(144, 4, QByteArray("\x0a\x01\x02\x03", 4));
        // 18100 is 0x46B4, stored as 46 B4 at the end of the four-byte port field.
        expected[162] = char(18100 >> 8);
        expected[163] = char(18100 & 0xFF);
        // second private: the empty address, all zero
        expected[335] = 4; // public: length 4, 127.0.0.1, port 0xABCD
        expected.replace(336, 4, QByteArray("\x7f\x00\x00\x01", 4));
        expected[354] = char(0xAB);
        expected[355] = char(0xCD);
        QCOMPARE(b.toHex(), expected.toHex());

        // rec still holds the lab-pc record, so the zeros expected here must be written by the
        // call.
        repos_fill_endpt_record(0, rec);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec), ENDPT_RECORD_LEN), QByteArray(ENDPT_RECORD_LEN, '\0'));
        repos_fill_endpt_record(7, rec); // free
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec), ENDPT_RECORD_LEN), QByteArray(ENDPT_RECORD_LEN, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposTable)
#include "tst_daskel_repos_table.moc"
