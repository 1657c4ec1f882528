// The interface table's pieces: the change ring, channels, the answers built from the
// table, and the readers of the machine's route and resolver files.
#include "if_answers.h"
#include "iftable.h"
#include "netadapters.h"
#include "state.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstring>
#include <net/if_arp.h>

namespace {

// Fills interface entries by hand, lets the answer writers lay them into zeroed buffers and
// compares the bytes at fixed offsets, the first at 44. The other tests feed text or numbers to
// parsers and mappings and check what comes back. No agent or live interface takes part, and the
// slots share no state, so they can run in any order. Helper entries derive their values from
// their own number, so a record in the wrong place shows at once. This reader widens each byte
// before shifting, because a byte above 0x7F shifted by 24 would overflow an int.
quint32 be32(const uint8_t *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// A ring after n changes whose link-layer states are 1, 2, ... n.
if_entry ringAfter(int n)
{
    if_entry e{};
    for (int i = 1; i <= n; ++i) {
        // The call hands out the next slot and makes it the newest, so it is made once per change.
        if_change &c = amb_next_change_slot(e);
        // After eight changes the slot still holds an old record, so it is cleared before it is
        // filled.
        c = if_change{};
        c.l2_state = uint32_t(i);
        c.timestamp = uint64_t(i) * 1000;
    }
    return e;
}

// Entry 5 becomes "net05" with length 5, a BSSID ending in 05 and signal -45. Numbers below 100
// keep every name at five characters.
scan_entry scanEntry(int i)
{
    scan_entry s{};
    s.ssid_len = uint32_t(snprintf(reinterpret_cast<char *>(s.ssid), sizeof s.ssid, "net%02d", i));
    s.bssid[5] = uint8_t(i);
    s.rssi = -40 - i;
    s.channel = 1;
    return s;
}

} // namespace

class TestDaskelIfTable : public QObject
{
    Q_OBJECT

private slots:
    // With fewer than eight changes the records come first and the empty slots follow as zeros.
    // The ninth change pushes out the first, and after twenty only 13 to 20 are left.
    void ringKeepsTheEightNewestOldestFirst_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<QList<int>>("read"); // link-layer states read from the oldest slot on
        QTest::newRow("fresh") << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("three") << 3 << QList<int>{1, 2, 3, 0, 0, 0, 0, 0};
        QTest::newRow("eight") << 8 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("nine") << 9 << QList<int>{2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("twenty") << 20 << QList<int>{13, 14, 15, 16, 17, 18, 19, 20};
    }

    void ringKeepsTheEightNewestOldestFirst()
    {
        QFETCH(int, changes);
        QFETCH(QList<int>, read);
        if_entry e = ringAfter(changes);
        uint8_t msg[AMB_IF_CHANGE_LEN] = {};
        e.type = AMB_IF_ETHERNET;
        amb_put_if_change(msg, 3, e);
        QCOMPARE(be32(msg + 44), 3u);
        QCOMPARE(be32(msg + 48), quint32(AMB_IF_ETHERNET));
        QList<int> got;
        // The records start at offset 52, and each begins with its link-layer state.
        for (int k = 0; k < 8; ++k)
            got << int(be32(msg + 52 + k * AMB_CHANGE_RECORD_LEN));
        QCOMPARE(got, read);
        // A fresh ring has no newest change to ask for.
        if (changes > 0)
            QCOMPARE(amb_newest_change(e).l2_state, uint32_t(changes));
    }

    // Sets each field to a recognisable value and checks where it lands in the first record, which
    // starts at offset 52 of the answer.
    void changeRecordLayout()
    {
        if_entry e{};
        e.type = AMB_IF_WIRELESS;
        if_change &c = amb_next_change_slot(e);
        c.l2_state = 2;
        c.l3_state = 2;
        c.link_speed = 54000;
        memcpy(c.bssid, "\x00\x11\x22\x33\x44\x55", 6);
        memcpy(c.ssid, "lab", 3);
        c.ssid_len = 3;
        c.rssi = -48;
        c.phy_types = 0xB;
        c.auth = 0x10;
        c.cipher = 0x10;
        // Eight different bytes, so a swapped half or a reversed byte order would show in the
        // comparison.
        c.timestamp = 0x0102030405060708ull;
        c.addr = amb_ipv4_record(inet_addr("10.20.0.5"));
        uint8_t msg[AMB_IF_CHANGE_LEN] = {};
        amb_put_if_change(msg, 4, e);
        const uint8_t *r = msg + 52;
        QCOMPARE(be32(r), 2u);
        QCOMPARE(be32(r + 4), 2u);
        QCOMPARE(be32(r + 8), 54000u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r + 12), 6).toHex(), QByteArray("001122334455"));
        // Four bytes are compared for a three-byte SSID, to show that the rest of the field is
        // zero.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r + 20), 4), QByteArray("lab\0", 4));
        QCOMPARE(be32(r + 52), 3u);
        QCOMPARE(qint32(be32(r + 56)), -48);
        // Nothing in the test sets this field; the writer puts this constant there by itself.
        QCOMPARE(be32(r + 60), 0x7FFFFFFFu);
        QCOMPARE(be32(r + 64), 0xBu);
        QCOMPARE(be32(r + 68), 0x10u);
        QCOMPARE(be32(r + 72), 0x10u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r + 108), 8).toHex(), QByteArray("0102030405060708"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r + 116), 4).toHex(), QByteArray("00020004"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r + 124), 4).toHex(), QByteArray("0a140005"));
        QCOMPARE(be32(r + AMB_CHANGE_RECORD_LEN), 0u); // the next slot is empty
    }

    // The page holds at most eight entries from the start and never reads past the table.
    void scanPage_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("reported"); // the page size the layer reports
        QTest::addColumn<int>("page");     // entries in the answer
        QTest::newRow("first page") << 20 << 0 << 8 << 8;
        QTest::newRow("the layer reports more than a page") << 20 << 0 << 20 << 8;
        QTest::newRow("last page") << 20 << 16 << 4 << 4;
        QTest::newRow("a full table, its last entry") << 64 << 63 << 1 << 1;
        QTest::newRow("a report beyond the table") << 64 << 60 << 8 << 8;
    }

    void scanPage()
    {
        QFETCH(int, held);
        QFETCH(int, start);
        QFETCH(int, reported);
        QFETCH(int, page);
        if_entry e{};
        e.scan_count = uint32_t(held);
        for (int i = 0; i < held; ++i)
            e.scans[i] = scanEntry(i);
        uint8_t msg[AMB_SCAN_RESULTS_LEN + 64] = {};
        // The guard is non-zero, so a writer that clears or copies too far changes it.
        memset(msg + AMB_SCAN_RESULTS_LEN, 0xEE, 64); // guard behind the answer
        amb_put_scan_results(msg, e, uint32_t(start), uint32_t(reported));
        QCOMPARE(be32(msg + 44), 0u);
        QCOMPARE(be32(msg + 48), quint32(held));
        // This field follows the reported page size, cut to eight, and not the number of entries
        // copied. For start 60 of 64 with 8 reported it says 8 while only four entries are filled.
        QCOMPARE(be32(msg + 52), quint32(qMin(page, 8)));
        // The number of slots that really hold an entry: min(8, 64 - 60) = 4 in the last row.
        int shown = qMin(page, held - start);
        for (int k = 0; k < 8; ++k) {
            const uint8_t *s = msg + 60 + k * AMB_SCAN_ENTRY_LEN;
            if (k < shown) {
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(s), int(be32(s + 32))),
                         QString("net%1").arg(start + k, 2, 10, QChar('0')).toLatin1());
                // The BSSID starts at 56 within the entry, so byte 61 is its last, the one that
                // carries the entry's number.
                QCOMPARE(int(s[61]), start + k);
                QCOMPARE(qint32(be32(s + 64)), -40 - (start + k));
                QCOMPARE(be32(s + 72), 1u);
            } else {
                // Unused slots have to be zero over their full length, not just have an SSID
                // length of 0.
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(s), AMB_SCAN_ENTRY_LEN),
                         QByteArray(AMB_SCAN_ENTRY_LEN, '\0'));
            }
        }
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 1244), 64), QByteArray(64, '\0'));
        QCOMPARE(msg[AMB_SCAN_RESULTS_LEN], uint8_t(0xEE));
    }

    // Checks the full layout for a wireless entry, then writes the same entry again as Ethernet to
    // see which fields drop out.
    void interfaceInfoLayout()
    {
        if_entry e{};
        e.type = AMB_IF_WIRELESS;
        e.caps = AMB_IF_CAP_DHCP;
        memcpy(e.mac, "\x02\x00\x00\x00\x10\x01", 6);
        e.link_speed = 54000;
        // The name is counted and has no terminator; its length travels separately at offset 196.
        e.name_len = 9;
        memcpy(e.name, "Lab Radio", 9);
        memcpy(e.bssid, "\x00\x11\x22\x33\x44\x01", 6);
        memcpy(e.ssid, "lab", 3);
        e.ssid_len = 3;
        e.rssi = -48;
        e.phy_types = 0xB;
        e.auth = 0x10;
        e.cipher = 0x10;
        e.addr = amb_ipv4_record(inet_addr("10.20.0.5"));
        e.gateway = amb_ipv4_record(inet_addr("10.20.0.1"));
        e.dns = amb_ipv4_record(inet_addr("10.20.0.53"));
        // The two states at 392 and 396 come from the newest change record and not from the entry,
        // so the ring needs one record here.
        if_change &c = amb_next_change_slot(e);
        c.l2_state = 2;
        c.l3_state = 2;
        uint8_t msg[AMB_IF_INFO_LEN] = {};
        amb_put_if_info(msg, 4, e);
        QCOMPARE(be32(msg + 44), 4u);
        QCOMPARE(be32(msg + 48), 2u);
        QCOMPARE(be32(msg + 52), 1u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 56), 6).toHex(), QByteArray("020000001001"));
        QCOMPARE(be32(msg + 64), 54000u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 68), 9), QByteArray("Lab Radio"));
        QCOMPARE(be32(msg + 196), 9u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 200), 6).toHex(), QByteArray("001122334401"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 208), 3), QByteArray("lab"));
        QCOMPARE(be32(msg + 240), 3u);
        QCOMPARE(qint32(be32(msg + 244)), -48);
        QCOMPARE(be32(msg + 248), 0x7FFFFFFFu);
        QCOMPARE(be32(msg + 252), 0xBu);
        QCOMPARE(be32(msg + 256), 0x10u);
        QCOMPARE(be32(msg + 260), 0x10u);
        // Four address records of 24 bytes follow each other from 296: the interface's address,
        // then DHCP server at 320, gateway at 344 and DNS at 368. Within each the address starts
        // at byte 8.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 296), 24).toHex(),
                 QByteArray("00020004000000000a140005") + QByteArray(24, '0'));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 320), 24), QByteArray(24, '\0')); // no DHCP server
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 344 + 8), 4).toHex(), QByteArray("0a140001"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 368 + 8), 4).toHex(), QByteArray("0a140035"));
        QCOMPARE(be32(msg + 392), 2u);
        QCOMPARE(be32(msg + 396), 2u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 400), 248), QByteArray(248, '\0'));

        // An Ethernet interface carries no WLAN fields, whatever the entry holds.
        e.type = AMB_IF_ETHERNET;
        // Clears what the wireless pass wrote, since bytes the writer skips would otherwise still
        // hold the old fields.
        memset(msg, 0, sizeof msg);
        amb_put_if_info(msg, 4, e);
        // The 64 bytes from 200 to 263 span the BSSID up to and including the cipher.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 200), 64), QByteArray(64, '\0'));
    }

    void oidAnswerCarriesAtMost1024Bytes()
    {
        uint8_t msg[AMB_OID_RESP_LEN + 8] = {};
        const uint8_t value[6] = {1, 2, 3, 4, 5, 6};
        amb_put_oid(msg, 2, 0x0D010206, value, 6);
        QCOMPARE(be32(msg + 44), 2u);
        QCOMPARE(be32(msg + 48), 0x0D010206u);
        QCOMPARE(be32(msg + 52), 6u);
        // Eight bytes are read for a six-byte value, so the two zeros show that nothing was copied
        // past its end.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg + 56), 8).toHex(), QByteArray("0102030405060000"));
        std::vector<uint8_t> big(2000, 0x5A);
        amb_put_oid(msg, 2, 1, big.data(), 2000);
        // The length field gives the bytes carried, 1024, and not the 2000 that were offered.
        QCOMPARE(be32(msg + 52), 1024u);
        QCOMPARE(msg[56 + 1023], uint8_t(0x5A));
        // The first byte behind the answer stays zero, so the cut applies to the copy as well as
        // to the length.
        QCOMPARE(msg[AMB_OID_RESP_LEN], uint8_t(0));
    }

    // In the 2.4 GHz band the channel is (MHz - 2407) / 5, so 2412 gives 1 and 2472 gives 13; 2484
    // is the exception, channel 14. In the 5 GHz band it is (MHz - 5000) / 5, so 5180 gives 36.
    // Frequencies outside both give 0.
    void channelFromFrequency_data()
    {
        QTest::addColumn<quint32>("khz");
        QTest::addColumn<quint32>("channel");
        QTest::newRow("2412 MHz") << 2412000u << 1u;
        QTest::newRow("2472 MHz") << 2472000u << 13u;
        QTest::newRow("2484 MHz") << 2484000u << 14u;
        QTest::newRow("5180 MHz") << 5180000u << 36u;
        QTest::newRow("5825 MHz") << 5825000u << 165u;
        QTest::newRow("4900 MHz") << 4900000u << 0u;
        QTest::newRow("2401 MHz, below channel 1") << 2401000u << 0u;
        QTest::newRow("none") << 0u << 0u;
    }

    void channelFromFrequency()
    {
        QFETCH(quint32, khz);
        QFETCH(quint32, channel);
        QCOMPARE(amb_channel_from_frequency(khz), channel);
    }

    void ssidsMatchWhole()
    {
        const uint8_t lab[] = "lab", labNet[] = "lab net";
        QVERIFY(amb_ssid_equal(lab, 3, lab, 3));
        // A common prefix is not enough; the lengths must match as well, whichever side is the
        // longer.
        QVERIFY(!amb_ssid_equal(lab, 3, labNet, 7));
        QVERIFY(!amb_ssid_equal(labNet, 7, lab, 3));
        // Two empty SSIDs are equal whatever bytes the pointers lead to.
        QVERIFY(amb_ssid_equal(lab, 0, labNet, 0));
        // An SSID has at most 32 bytes, so a length of 40 is refused even for the same pointer.
        // The refusal has to come before any comparison, since the array holds only four bytes.
        QVERIFY(!amb_ssid_equal(lab, 40, lab, 40));
    }

    void routeAndResolverFiles()
    {
        const std::string route =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            "wlan0\t00000000\t0100140A\t0001\t0\t0\t0\t00000000\t0\t0\t0\n" // not a gateway route
            "wlan1\t00000000\t0101140A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
        // The addresses are hexadecimal in little-endian order, so 010200C0 is 192.0.2.1. A row
        // counts only with destination 0 and the gateway bit 2 in its flags, which leaves the
        // first and last rows, in file order.
        auto gateways = amb_parse_route_gateways(route);
        QCOMPARE(int(gateways.size()), 2);
        QCOMPARE(gateways[0].first, std::string("eth0"));
        QCOMPARE(gateways[0].second, inet_addr("192.0.2.1"));
        QCOMPARE(gateways[1].first, std::string("wlan1"));
        QCOMPARE(gateways[1].second, inet_addr("10.20.1.1"));

        QCOMPARE(amb_parse_resolv_dns("# generated\nsearch lab\nnameserver fd00::1\nnameserver 10.255.255.53\n"
                                      "nameserver 8.8.8.8\n"),
                 inet_addr("10.255.255.53"));
        QCOMPARE(amb_parse_resolv_dns("search lab\n"), 0u);
    }

    // The wireless flag turns an Ethernet device into a wireless one, while the 802.11 monitor
    // type is wireless even without it. Types with no mapping of their own become "other".
    void interfaceRowsFromTheSystem_data()
    {
        QTest::addColumn<int>("arphrd");
        QTest::addColumn<bool>("wireless");
        QTest::addColumn<int>("type");
        QTest::newRow("Ethernet") << int(ARPHRD_ETHER) << false << int(AMB_IFTYPE_ETHERNET);
        QTest::newRow("Ethernet with a radio") << int(ARPHRD_ETHER) << true << int(AMB_IFTYPE_WIRELESS);
        QTest::newRow("loopback") << int(ARPHRD_LOOPBACK) << false << int(AMB_IFTYPE_LOOPBACK);
        QTest::newRow("802.11 monitor") << int(ARPHRD_IEEE80211_RADIOTAP) << false << int(AMB_IFTYPE_WIRELESS);
        QTest::newRow("PPP") << int(ARPHRD_PPP) << false << int(AMB_IFTYPE_PPP);
        QTest::newRow("tunnel") << int(ARPHRD_NONE) << false << int(AMB_IFTYPE_TUNNEL);
        QTest::newRow("other") << int(ARPHRD_INFINIBAND) << false << int(AMB_IFTYPE_OTHER);
    }

    void interfaceRowsFromTheSystem()
    {
        QFETCH(int, arphrd);
        QFETCH(bool, wireless);
        QFETCH(int, type);
        QCOMPARE(amb_iftype_from_arphrd(arphrd, wireless), type);
    }

    // The state text decides by itself where it is definite: "down" stays disconnected although
    // the interface is running, and "up" is operational although it is not. The running flag
    // settles only "unknown".
    void operationalStates_data()
    {
        QTest::addColumn<QString>("operstate");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("status");
        QTest::newRow("up") << "up" << false << int(AMB_OPER_OPERATIONAL);
        QTest::newRow("down") << "down" << true << int(AMB_OPER_DISCONNECTED);
        QTest::newRow("lower layer down") << "lowerlayerdown" << false << int(AMB_OPER_DISCONNECTED);
        QTest::newRow("dormant") << "dormant" << false << int(AMB_OPER_CONNECTING);
        QTest::newRow("not present") << "notpresent" << false << int(AMB_OPER_NON_OPERATIONAL);
        QTest::newRow("unknown, running") << "unknown" << true << int(AMB_OPER_OPERATIONAL);
        QTest::newRow("unknown, not running") << "unknown" << false << int(AMB_OPER_DISCONNECTED);
    }

    void operationalStates()
    {
        QFETCH(QString, operstate);
        QFETCH(bool, running);
        QFETCH(int, status);
        QCOMPARE(amb_oper_from_text(operstate.toStdString(), running), status);
    }
};

QTEST_GUILESS_MAIN(TestDaskelIfTable)
#include "tst_daskel_iftable.moc"
