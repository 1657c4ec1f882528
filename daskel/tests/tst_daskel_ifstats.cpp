// Both interface layers over the simulated radio and this machine's real interfaces: the
// table they build, scan pages, the association's fields, the change ring as the radio's
// file changes, connects, and a machine without the radio.
#include "desktop/ifstats_vista.h"
#include "desktop/ifstats_xp.h"
#include "desktop/osversion.h"
#include "platform.h"
#include "state.h"
#include "wlan/ndis.h"
#include "wlan/simbackend.h"
#include "wlan/simsource.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <memory>

namespace {

// Twenty BSSes of three networks; the strongest "lab" BSS is the seventh.
QString radio(const QString &name, const QString &extra = QString())
{
    // The last character of the name becomes the last digit of the MAC and IPv4 addresses, so
    // "wlsim2" gets 02:00:00:00:20:02 and 10.20.0.2. Names therefore have to end in different
    // non-zero digits.
    QString text = QString("[adapter %1]\ndescription = Radio %1\nmac = 02:00:00:00:20:0%2\nipv4 = 10.20.0.%2\n"
                           "ssid = lab\nbssid = 00:11:22:33:44:01\nrssi = -48\n")
                       .arg(name)
                       .arg(name.right(1));
    // Extra lines join the adapter's own settings ahead of the BSS list; each has to end with a
    // newline or it would run into the next line.
    text += extra;
    for (int i = 1; i <= 20; ++i) {
        // The test for 3 comes first, so BSS 15 is "corp" although 5 divides it too. That makes
        // six "corp", three "guest" and eleven "lab" entries.
        QString ssid = i % 3 == 0 ? "corp" : i % 5 == 0 ? "guest" : "lab";
        // Apart from BSS 7 the signal falls by one per entry, from -41 at BSS 1, so the strongest
        // "corp" BSS is the third at -43. BSS 20 is written with the impossible value 3 instead.
        int rssi = i == 7 ? -35 : -40 - i;
        // BSS 1 gets 2412000 + 5000 = 2417000 kHz, channel 2, and only BSS 2 lies in the 5 GHz
        // band. The BSSID ends in the entry number in hexadecimal, so BSS 20 ends in 14.
        text += QString("bss ssid=%1 bssid=00:11:22:33:44:%2 rssi=%3 freq=%4 rates=%5 cap=0x%6\n")
                    .arg(ssid)
                    .arg(i, 2, 16, QChar('0'))
                    .arg(i == 20 ? 3 : rssi)
                    .arg(i == 2 ? 5180000 : 2412000 + 5000 * (i % 11))
                    .arg(i == 4 ? "82,84,0b,16" : "82,84,8b,96,0c,12,18,24,30,48,60,6c")
                    .arg(ssid == "corp"  ? "0411"
                         : ssid == "lab" ? "0421"
                                         : "0401");
    }
    // The blank line keeps sections apart when the texts of several radios are joined into one
    // file.
    return text + "\n";
}

enum Variant { Vista, XP };

} // namespace

// Runs most tests once per interface layer through a "variant" column. Each row starts with a
// fresh simulation file, then makeLayer builds a layer that fills the global interface table, and
// the checks read that table directly. Entries are numbered from 1, and amb_num_ifs is itself a
// valid number.
class TestDaskelIfStats : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString simPath;
    // Declared before the layer that is constructed from it, so it is destroyed after that layer.
    SimWlanBackend backend;
    std::unique_ptr<InterfaceStats> layer;
    FILE *log = nullptr;

    // commit() renames a finished temporary file into place, so a reader sees the old text or the
    // new one and not a mixture. A failed QVERIFY leaves only this helper; the calling test
    // records the failure but runs on.
    void writeRadio(const QString &text)
    {
        QSaveFile f(simPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        QVERIFY(f.commit());
    }

    void makeLayer(Variant v)
    {
        // The old layer goes before the new one is built, because both kinds fill the same global
        // table.
        layer.reset();
        if (v == Vista)
            layer = std::make_unique<InterfaceStatsVista>(backend);
        else
            layer = std::make_unique<InterfaceStatsXP>(backend);
        // The enumeration fills the table, so interface numbers may be looked up only after this
        // call.
        QCOMPARE(layer->enumerateAllInterfaces(), 1);
    }

    // Interface index of the adapter with this system name, 0 when it is not in the table.
    static uint32_t indexOf(const char *name)
    {
        for (uint32_t i = 1; i <= amb_num_ifs; ++i)
            if (strcmp(amb_if_table[i].adapter_name, name) == 0)
                return i;
        return 0;
    }

    // The SSID is a counted byte string without a terminator, so its length has to come from
    // ssid_len.
    static QByteArray ssidOf(const scan_entry &s)
    {
        return QByteArray(reinterpret_cast<const char *>(s.ssid), int(s.ssid_len));
    }

    static void addVariants()
    {
        // The variant travels as an int, since a test data column needs a type known to Qt's
        // meta-object system; the tests cast it back.
        QTest::addColumn<int>("variant");
        QTest::newRow("Native Wifi") << int(Vista);
        QTest::newRow("XP") << int(XP);
    }

private slots:
    void initTestCase()
    {
        simPath = dir.filePath("radio.txt");
        log = fopen(dir.filePath("log.txt").toLocal8Bit().constData(), "w");
        amb_OS_set_stderr(log);
    }

    // Qt Test calls this before every data row, so a file rewritten by one row does not reach the
    // next.
    void init()
    {
        writeRadio(radio("wlsim1"));
        amb_sim_use(simPath.toStdString());
    }

    void cleanup()
    {
        // The layer is dropped while its simulation file is still the selected one.
        layer.reset();
        amb_sim_use("");
    }

    void cleanupTestCase()
    {
        // The log is detached before it is closed, so nothing can write to a closed stream.
        amb_OS_set_stderr(nullptr);
        fclose(log);
    }

    void tableHoldsTheRadioAndTheRealInterfaces_data() { addVariants(); }
    void tableHoldsTheRadioAndTheRealInterfaces()
    {
        QFETCH(int, variant);
        makeLayer(Variant(variant));
        const uint32_t w = indexOf("wlsim1");
        QVERIFY(w != 0);
        QCOMPARE(w, amb_num_ifs); // virtual adapters come after the machine's own
        QCOMPARE(amb_if_table[w].type, uint32_t(AMB_IF_WIRELESS));
        QCOMPARE(QByteArray(amb_if_table[w].name, int(amb_if_table[w].name_len)), QByteArray("Radio wlsim1"));
        // The radio text names no speed, so 54000 is what an adapter without that setting reports.
        QCOMPARE(amb_if_table[w].link_speed, 54000u);
        QCOMPARE(amb_if_table[w].caps & AMB_IF_CAP_DHCP, AMB_IF_CAP_DHCP);
        // Interface w owns bit w - 1 of the mask, so interface 3 is tested with the value 4.
        QVERIFY(amb_if_mask & (1u << (w - 1)));
        // The loopback interface is left out of the table, so the lookup gives 0.
        QCOMPARE(indexOf("lo"), 0u);
        for (uint32_t i = 1; i < w; ++i)
            QCOMPARE(amb_if_table[i].type, uint32_t(AMB_IF_ETHERNET));
    }

    void scanPagesReuseTheFirstFetch_data() { addVariants(); }
    void scanPagesReuseTheFirstFetch()
    {
        QFETCH(int, variant);
        makeLayer(Variant(variant));
        const uint32_t w = indexOf("wlsim1");
        QCOMPARE(layer->scanInterface(w), 1);
        // Both ends of a page are inclusive, so 0 to 7 asks for eight entries. The return value
        // counts the page, while scan_count holds the whole list of 20.
        QCOMPARE(layer->getScanResults(w, 0, 7), 8);
        QCOMPARE(amb_if_table[w].scan_count, 20u);
        writeRadio(radio("wlsim1").replace("ssid=corp", "ssid=other")); // later pages keep the fetched list
        QCOMPARE(layer->getScanResults(w, 8, 15), 8);
        // Only entries 16 to 19 are left, so the page is cut to four. A start equal to the count,
        // or an end before the start, gives 0.
        QCOMPARE(layer->getScanResults(w, 16, 23), 4);
        QCOMPARE(layer->getScanResults(w, 20, 27), 0);
        QCOMPARE(layer->getScanResults(w, 9, 8), 0);
        // The third BSS is still "corp" although the file already says "other", which shows that
        // pages with a later start do not fetch again.
        QCOMPARE(ssidOf(amb_if_table[w].scans[2]), QByteArray("corp"));
        QCOMPARE(layer->getScanResults(w, 0, 100), 20); // a fresh fetch at start 0
        QCOMPARE(ssidOf(amb_if_table[w].scans[2]), QByteArray("other"));

        const scan_entry *s = amb_if_table[w].scans;
        QCOMPARE(s[19].rssi, -95); // a positive RSSI is not a signal strength
        // BSS 2 is at 5180000 kHz, which is channel 36.
        QCOMPARE(s[1].channel, 36u);
        QCOMPARE(s[0].channel, 2u);
        QCOMPARE(s[0].capability, uint16_t(0x0421));
        // Privacy is bit 0x0010 of the capability field: 0x0421 has it clear, 0x0411 has it set.
        QCOMPARE(s[0].privacy, 0u);
        QCOMPARE(s[2].privacy, 1u); // capability 0x0411 asks for privacy
        QCOMPARE(s[0].bss_mode, uint32_t(AMB_BSS_INFRASTRUCTURE));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(s[6].bssid), 6).toHex(), QByteArray("001122334407"));
        // BSS 4 lists four rates. They are stored as given, high bits included, and the fifth byte
        // below stays zero.
        QCOMPARE(s[3].rate_count, 4u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(s[3].rates), 5).toHex(), QByteArray("82840b1600"));
        QCOMPARE(s[0].rate_count, 12u);
        QCOMPARE(s[0].rates[11], uint8_t(0x6C));
    }

    // The same radio settings give different phy values in the two layers. Native Wifi joins one
    // bit per type, so "b,g,n" is 1 | 2 | 8 = 0xB, while XP reports one NDIS network type. Without
    // a phy line Native Wifi gives 3, the b and g bits.
    void associationFields_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("security");
        QTest::addColumn<quint32>("auth");
        QTest::addColumn<quint32>("cipher");
        QTest::addColumn<quint32>("phy");
        QTest::newRow("Native Wifi, WPA2-PSK") << int(Vista) << "auth = wpa2-psk\ncipher = ccmp\nphy = b,g,n\n"
                                               << 0x10u << 0x10u << 0xBu;
        QTest::newRow("Native Wifi, shared WEP") << int(Vista) << "auth = shared\ncipher = wep\nphy = a\n"
                                                 << 0x1u << 0x3u << 0x4u;
        QTest::newRow("Native Wifi, WPA TKIP") << int(Vista) << "auth = wpa\ncipher = tkip\n" << 0x2u << 0x8u << 0x3u;
        QTest::newRow("Native Wifi, open") << int(Vista) << "auth = open\n" << 0u << 0u << 0x3u;
        QTest::newRow("XP, WPA2-PSK") << int(XP) << "auth = wpa2-psk\ncipher = ccmp\nphy = b,g,n\n"
                                      << 0x10u << 0x10u << quint32(NDIS_NET_OFDM24);
        QTest::newRow("XP, shared WEP") << int(XP) << "auth = shared\ncipher = wep104\nphy = b\n"
                                        << 0x1u << 0x3u << quint32(NDIS_NET_DS);
        QTest::newRow("XP, WPA-PSK TKIP, 5 GHz") << int(XP) << "auth = wpa-psk\ncipher = tkip\nphy = a\n"
                                                 << 0x4u << 0x8u << quint32(NDIS_NET_OFDM5);
        // The raw driver value replaces the simulated network type and reaches the entry
        // unchanged.
        QTest::newRow("XP, network type 3 from the driver") << int(XP) << "oid 0x0D010204 = int:3\n" << 0u << 0u << 3u;
    }

    void associationFields()
    {
        QFETCH(int, variant);
        QFETCH(QString, security);
        QFETCH(quint32, auth);
        QFETCH(quint32, cipher);
        QFETCH(quint32, phy);
        writeRadio(radio("wlsim1", security));
        makeLayer(Variant(variant));
        const uint32_t w = indexOf("wlsim1");
        layer->checkAllIfChanges(); // the first record: up with an address
        QCOMPARE(layer->getWlanIfL2Info(w), 1);
        const if_entry &e = amb_if_table[w];
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.ssid), int(e.ssid_len)), QByteArray("lab"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.bssid), 6).toHex(), QByteArray("001122334401"));
        QCOMPARE(e.rssi, -48);
        QCOMPARE(e.auth, auth);
        QCOMPARE(e.cipher, cipher);
        QCOMPARE(e.phy_types, phy);
        // The newest change record has to carry the same association fields as the entry itself.
        const if_change &c = amb_newest_change(amb_if_table[w]);
        QCOMPARE(c.auth, auth);
        QCOMPARE(c.ssid_len, 3u);
    }

    void changeRingFollowsTheFile_data() { addVariants(); }
    void changeRingFollowsTheFile()
    {
        QFETCH(int, variant);
        writeRadio(radio("wlsim1") + radio("wlsim2"));
        makeLayer(Variant(variant));
        const uint32_t w1 = indexOf("wlsim1"), w2 = indexOf("wlsim2");
        layer->checkAllIfChanges();
        if_entry &e1 = amb_if_table[w1];
        QCOMPARE(amb_newest_change(e1).l2_state, 2u); // connected
        QCOMPARE(amb_newest_change(e1).l3_state, 2u);
        QCOMPARE(amb_record_ipv4(amb_newest_change(e1).addr), inet_addr("10.20.0.1"));
        const uint64_t first = amb_newest_change(e1).timestamp;
        // A copy, not a reference, so that it keeps the old values for the comparison after the
        // next checks.
        const if_change before2 = amb_newest_change(amb_if_table[w2]);
        const uint32_t slot2 = amb_if_table[w2].newest_slot;

        layer->checkAllIfChanges();
        QCOMPARE(e1.newest_slot, 0u); // nothing changed, nothing recorded

        // Lets the clock move on, because the next record's timestamp must be strictly greater
        // than the first.
        QThread::msleep(2);
        writeRadio(radio("wlsim1", "state = disconnected\n") + radio("wlsim2"));
        layer->checkAllIfChanges();
        QCOMPARE(e1.newest_slot, 1u);
        QCOMPARE(amb_newest_change(e1).l2_state, 5u);
        QCOMPARE(amb_newest_change(e1).l3_state, 0u); // a radio off its network is down
        QVERIFY(amb_newest_change(e1).timestamp > first);
        // Going down also clears the interface's bit in the mask.
        QVERIFY(!(amb_if_mask & (1u << (w1 - 1))));
        // The other radio did not change and got no record.
        QCOMPARE(amb_if_table[w2].newest_slot, slot2);
        QCOMPARE(amb_newest_change(amb_if_table[w2]).timestamp, before2.timestamp);

        writeRadio(radio("wlsim1", "state = fail\n") + radio("wlsim2"));
        layer->checkAllIfChanges();
        // A failed association is recorded as link state 9, distinct from the 5 of a plain
        // disconnect.
        QCOMPARE(amb_newest_change(e1).l2_state, 9u);
        QCOMPARE(indexOf("wlsim1"), w1); // the table was listed again; numbers stay

        writeRadio(radio("wlsim1") + radio("wlsim2") + radio("wlsim3"));
        layer->checkAllIfChanges();
        QCOMPARE(indexOf("wlsim3"), w2 + 1); // a new adapter is appended
        // e1 is tied to table position w1, so reading it here relies on numbers staying the same
        // when the table is listed again.
        QCOMPARE(amb_newest_change(e1).l2_state, 2u);
    }

    void connectByProfileOfTheLastScan_data() { addVariants(); }
    void connectByProfileOfTheLastScan()
    {
        QFETCH(int, variant);
        makeLayer(Variant(variant));
        const uint32_t w = indexOf("wlsim1");
        const uint8_t corp[] = "corp", elsewhere[] = "elsewhere";
        QCOMPARE(layer->doConnectToAP(w, nullptr, 0, corp, 4), 0); // no scan fetched yet: no profile
        QVERIFY(layer->getScanResults(w, 0, 7) > 0);
        // A scan has been fetched by now, but none of its entries has this SSID, so the connect is
        // refused.
        QCOMPARE(layer->doConnectToAP(w, nullptr, 0, elsewhere, 9), 0);
        QCOMPARE(layer->doConnectToAP(w, nullptr, 0, corp, 4), 1);
        uint8_t bssid[6] = {};
        QCOMPARE(layer->getInterfaceBssid(w, bssid), 1);
        // BSS 3 is the first "corp" entry and also the strongest, at -43 against -46 for BSS 6.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bssid), 6).toHex(), QByteArray("001122334403"));
    }

    void driverValuesByOid()
    {
        writeRadio(radio("wlsim1", "oid 0xFFE414A7 = int:-90\n"));
        makeLayer(Vista);
        const uint32_t w = indexOf("wlsim1");
        uint8_t buf[1024];
        uint32_t n = 0;
        QCOMPARE(layer->getOidValue(w, 0xFFE414A7, buf, sizeof buf, &n), 1);
        QCOMPARE(n, 4u);
        // The integer comes in little-endian byte order: -90 is 0xFFFFFFA6, so a6 is first.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buf), 4).toHex(), QByteArray("a6ffffff"));
        // Neither an OID the driver has no value for nor an interface number past the table's end
        // gives a result.
        QCOMPARE(layer->getOidValue(w, 0x01020304, buf, sizeof buf, &n), 0);
        QCOMPARE(layer->getOidValue(amb_num_ifs + 1, 0xFFE414A7, buf, sizeof buf, &n), 0);
    }

    void withoutTheRadioEveryInterfaceIsWired_data() { addVariants(); }
    void withoutTheRadioEveryInterfaceIsWired()
    {
        QFETCH(int, variant);
        // Replaces the source chosen in init() before the layer exists, so its first enumeration
        // already runs without the radio.
        amb_sim_use("");
        makeLayer(Variant(variant));
        QCOMPARE(indexOf("wlsim1"), 0u);
        for (uint32_t i = 1; i <= amb_num_ifs; ++i) {
            QCOMPARE(amb_if_table[i].type, uint32_t(AMB_IF_ETHERNET));
            QCOMPARE(layer->scanInterface(i), 0);
            QCOMPARE(layer->getScanResults(i, 0, 7), 0);
            uint8_t ssid[32];
            QCOMPARE(layer->getInterfaceSsid(i, ssid), 0);
        }
        // Asked outside the loop, so the refusal is checked even when the table is empty.
        QCOMPARE(layer->getWlanIfL2Info(1), 0);
    }

    void valueMappings()
    {
        // The older and the high-rate DSSS types share bit 1, and a type without a bit, such as
        // FHSS, gives 0.
        QCOMPARE(vista_phy_bits(WlanPhy::Dsss), 1u);
        QCOMPARE(vista_phy_bits(WlanPhy::HrDsss), 1u);
        QCOMPARE(vista_phy_bits(WlanPhy::Erp), 2u);
        QCOMPARE(vista_phy_bits(WlanPhy::Ofdm), 4u);
        QCOMPARE(vista_phy_bits(WlanPhy::Ht), 8u);
        QCOMPARE(vista_phy_bits(WlanPhy::Fhss), 0u);
        QCOMPARE(vista_auth_bits(WlanAuth::WpaNone), 0u);
        QCOMPARE(vista_auth_bits(WlanAuth::Open), 0u);
        // The two WEP key lengths have separate bits; the value 3 that the association test
        // expects for WEP is both together.
        QCOMPARE(vista_cipher_bits(WlanCipher::Wep40), 1u);
        QCOMPARE(vista_cipher_bits(WlanCipher::Wep104), 2u);
        QCOMPARE(vista_cipher_bits(WlanCipher::UseGroup), 0u);
        QCOMPARE(vista_bss_mode(WlanBssType::Independent), 1u);
        QCOMPARE(vista_bss_mode(WlanBssType::Any), 2u);
        // The top bit of the 16-bit rate moves to bit 7 of the byte: 0x8002 becomes 0x80 | 0x02 =
        // 0x82. Without that bit the value passes unchanged.
        QCOMPARE(vista_rate_byte(0x8002), uint8_t(0x82));
        QCOMPARE(vista_rate_byte(0x006C), uint8_t(0x6C));
        QCOMPARE(xp_auth_bits(NDIS_AUTH_AUTO_SWITCH), 0u);
        QCOMPARE(xp_auth_bits(NDIS_AUTH_WPA_NONE), 0u);
        // The XP mappings use the same bit values as the Native Wifi ones, so an answer reads
        // alike from either layer.
        QCOMPARE(xp_auth_bits(NDIS_AUTH_WPA2), 8u);
        QCOMPARE(xp_cipher_bits(NDIS_WEP_KEY_ABSENT), 0u);
        QCOMPARE(xp_cipher_bits(NDIS_AES_KEY_ABSENT), 0u);
        QCOMPARE(xp_bss_mode(NDIS_MODE_IBSS), 1u);
        QCOMPARE(xp_bss_mode(NDIS_MODE_INFRASTRUCTURE), 0u);
        QCOMPARE(xp_bss_mode(NDIS_MODE_AUTO_UNKNOWN), 2u);
    }

    // Only 5.1 and 5.2 count as XP among readable versions. Text that does not parse as a whole,
    // such as "6.1 beta", also selects XP, while an unset version does not.
    void platformVersionChoosesTheLayer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("xp");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("Windows 2000") << QByteArray("5.0") << false;
        QTest::newRow("Windows XP") << QByteArray("5.1") << true;
        QTest::newRow("Server 2003") << QByteArray("5.2") << true;
        QTest::newRow("Vista") << QByteArray("6.0") << false;
        QTest::newRow("Windows 7") << QByteArray("6.1") << false;
        QTest::newRow("Windows 10") << QByteArray("10.0") << false;
        QTest::newRow("unreadable") << QByteArray("five") << true;
        QTest::newRow("trailing text") << QByteArray("6.1 beta") << true;
    }

    void platformVersionChoosesTheLayer()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, xp);
        // constData() of a null array points to an empty string, so the unset case has to be
        // turned into a null pointer here.
        QCOMPARE(amb_is_xp_version(amb_parse_platform_version(text.isNull() ? nullptr : text.constData())), xp);
    }
};

QTEST_GUILESS_MAIN(TestDaskelIfStats)
#include "tst_daskel_ifstats.moc"
