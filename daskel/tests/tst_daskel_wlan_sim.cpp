// The simulated radio: its description file, the re-reading when the file changes, connects
// with their outcome and delay, and the driver records synthesised from it.
#include "wlan/ndis.h"
#include "wlan/simbackend.h"
#include "wlan/simfile.h"
#include "wlan/simsource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>

namespace {

// The tests count on these values. The "lab net" BSS the radio is joined to (-48) is weaker than
// the other one (-40), so a connect that picks by strength is seen to move. Several tests replace
// the text "connect-delay = 0", so that line has to stay exactly as it is.
const char *kRadio = R"(# a radio with an association and three BSSes
[adapter wlan7]
description = Lab Radio
mac = 02:00:00:00:10:07
ipv4 = 10.20.0.5
ssid = "lab net"
bssid = 00:11:22:33:44:01
rssi = -48
auth = wpa2-psk
cipher = ccmp
phy = b,g,n
connect-delay = 0
oid 0xFFE414A7 = int:-90
oid 0x0001010C = hex:00 0a 0b
oid 0x0D010206 = fail
bss ssid="lab net" bssid=00:11:22:33:44:01 rssi=-48 freq=2412000 rates=82,84,0b,16 cap=0x0421
bss ssid="lab net" bssid=00:11:22:33:44:02 rssi=-40 freq=5180000 cap=0x0001 privacy=1 type=ibss
bss ssid=corp bssid=00:11:22:33:44:03 rssi=-70 freq=2437000
)";

// The result of the parse is not looked at, so pass only well-formed addresses.
Bssid mac(const char *text)
{
    Bssid b{};
    sim_parse_mac(text, b);
    return b;
}

// Owns a description file in a temporary directory that goes away with the object, so it has to
// outlive the source that reads the path.
class SimFile
{
public:
    explicit SimFile(const QString &text) : path_(dir_.filePath("radio.txt")) { write(text); }
    // Replaced as a whole, the way the tests and their users change it.
    void write(const QString &text)
    {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader finds
        // either the old text or the new one, not half of it.
        QSaveFile f(path_);
        // A failed QVERIFY returns from write() only: the failure is recorded, but the calling
        // test runs on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        QVERIFY(f.commit());
    }
    std::string path() const { return path_.toStdString(); }

private:
    // Declared before path_, whose initialiser already uses the directory.
    QTemporaryDir dir_;
    QString path_;
};

} // namespace

class TestDaskelWlanSim : public QObject
{
    Q_OBJECT

private slots:
    void parsesEveryKind()
    {
        SimWorld w;
        std::vector<std::string> errors;
        sim_parse(kRadio, w, errors);
        // The message can be evaluated even when the check passes, so front() must not be called
        // on an empty list.
        QVERIFY2(errors.empty(), errors.empty() ? "" : errors.front().c_str());
        QCOMPARE(int(w.adapters.size()), 1);
        const SimAdapter &a = w.adapters[0];
        QCOMPARE(a.name, std::string("wlan7"));
        QCOMPARE(a.description, std::string("Lab Radio"));
        QVERIFY(a.mac && *a.mac == mac("02:00:00:00:10:07"));
        // inet_addr() gives network byte order, so the parsed address is held that way too.
        QCOMPARE(a.ipv4, inet_addr("10.20.0.5"));
        QCOMPARE(a.ssid, std::string("lab net"));
        QCOMPARE(a.radioState(), SimState::Connected);
        QVERIFY(a.auth == WlanAuth::RsnaPsk && a.cipher == WlanCipher::Ccmp);
        QCOMPARE(int(a.phys.size()), 3);
        QCOMPARE(int(a.bss.size()), 3);
        // Rate codes are read as hex with or without a prefix: "16" is 0x16, not sixteen.
        QCOMPARE(a.bss[0].rates, (std::vector<uint8_t>{0x82, 0x84, 0x0B, 0x16}));
        QVERIFY(!a.bss[0].requiresPrivacy()); // cap 0x0421 has no privacy bit
        // Its cap=0x0001 has no privacy bit either, so this comes from the separate privacy=1 key.
        QVERIFY(a.bss[1].requiresPrivacy());
        QVERIFY(a.bss[1].type == WlanBssType::Independent);
        // "int:" becomes four little-endian bytes in two's complement: -90 is 0xFFFFFFA6, stored
        // as A6 FF FF FF.
        QCOMPARE(a.oid(0xFFE414A7)->value, (std::vector<uint8_t>{0xA6, 0xFF, 0xFF, 0xFF}));
        QCOMPARE(a.oid(0x0001010C)->value, (std::vector<uint8_t>{0x00, 0x0A, 0x0B}));
        QVERIFY(a.oid(0x0D010206)->fail);
    }

    // Each row holds one faulty line and the start of the message expected for it, without the
    // line number.
    void badLinesAreReportedAndSkipped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown key") << "colour = blue"
                                     << "unknown key \"colour\"";
        QTest::newRow("bad MAC") << "bssid = 00:11:22"
                                 << "bad MAC address";
        QTest::newRow("bad address") << "ipv4 = 10.1.2"
                                     << "bad IPv4 address";
        // One byte over the limit of 32.
        QTest::newRow("long SSID") << "ssid = " + QString(33, 'x') << "SSID longer than 32 bytes";
        QTest::newRow("unknown state") << "state = sleeping"
                                       << "unknown state";
        QTest::newRow("bss without pairs") << "bss lab"
                                           << "expected key=value";
        QTest::newRow("bad rate") << "bss ssid=a rates=82,zz"
                                  << "bad rate code";
        QTest::newRow("rssi out of range") << "rssi = -999"
                                           << "bad rssi";
        // A bare number is refused; the value has to say its form, as int:, hex: and fail do in
        // kRadio.
        QTest::newRow("OID value") << "oid 0x10 = 7"
                                   << "OID value must be";
        QTest::newRow("no equals sign") << "ssid lab"
                                        << "expected key = value";
    }

    void badLinesAreReportedAndSkipped()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        // The header and the rssi make the faulty line the third. The ssid after it shows that
        // parsing goes on, and the rssi before it that a refused value leaves the earlier one
        // alone.
        const QString text = "[adapter wlan0]\nrssi = -50\n" + line + "\nssid = kept\n";
        SimWorld w;
        std::vector<std::string> errors;
        sim_parse(text.toStdString(), w, errors);
        QCOMPARE(int(errors.size()), 1);
        // Only the start is compared, so a message may go on with details.
        QVERIFY2(QString::fromStdString(errors[0]).startsWith("line 3: " + reason), errors[0].c_str());
        QCOMPARE(w.adapters[0].ssid, std::string("kept"));
        QCOMPARE(w.adapters[0].rssi, -50);
    }

    void linesBeforeAnAdapterAndTwiceNamedAdapters()
    {
        SimWorld w;
        std::vector<std::string> errors;
        sim_parse("ssid = lost\n[adapter a]\n[adapter a]\n[adapter]\n", w, errors);
        // One each for the key outside a section, the second "a" and the header without a name;
        // the first "a" is the adapter that stays.
        QCOMPARE(int(errors.size()), 3);
        QCOMPARE(int(w.adapters.size()), 1);
    }

    void fileIsReadAgainWhenItChanges()
    {
        SimFile file("[adapter wlan0]\nstate = connected\nssid = one\n");
        SimSource sim(file.path());
        QCOMPARE(sim.world().adapter("wlan0")->ssid, std::string("one"));
        // The rewrite follows the first read at once, so the source has to notice a change made
        // within the same second.
        file.write("[adapter wlan0]\nstate = disconnected\n[adapter wlan1]\n");
        QCOMPARE(sim.world().adapter("wlan0")->radioState(), SimState::Disconnected);
        QVERIFY(sim.world().adapter("wlan1"));
        QFile::remove(QString::fromStdString(file.path()));
        // A missing file means no adapters; the last description read is not kept.
        QVERIFY(sim.world().adapters.empty());
    }

    void connectPicksTheStrongestAllowedBss_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QStringList>("bssids");
        QTest::addColumn<QString>("joined"); // empty: the connect fails
        QTest::newRow("any BSS of the SSID") << "lab net" << QStringList() << "00:11:22:33:44:02";
        // The list overrules strength: the BSS at -48 is joined although the one at -40 has the
        // same SSID.
        QTest::newRow("listed BSSID") << "lab net" << QStringList{"00:11:22:33:44:01"} << "00:11:22:33:44:01";
        // This BSSID was scanned, but under "corp"; SSID and BSSID must both match.
        QTest::newRow("BSSID of another SSID") << "lab net" << QStringList{"00:11:22:33:44:03"} << "";
        QTest::newRow("SSID not scanned") << "elsewhere" << QStringList() << "";
        QTest::newRow("prefix of an SSID") << "lab" << QStringList() << "";
    }

    void connectPicksTheStrongestAllowedBss()
    {
        QFETCH(QString, ssid);
        QFETCH(QStringList, bssids);
        QFETCH(QString, joined);
        SimFile file(kRadio);
        SimSource sim(file.path());
        std::vector<Bssid> allowed;
        for (const QString &b : bssids)
            allowed.push_back(mac(b.toLatin1().constData()));
        // WLAN_OK only says that the connect was started, so the rows that fail expect it too. The
        // outcome shows in the adapter's state, here without waiting because the delay is 0.
        QCOMPARE(sim.startConnect("wlan7", ssid.toStdString(), allowed), int(WLAN_OK));
        const SimAdapter &a = *sim.world().adapter("wlan7");
        // The file starts out connected to "lab net", so this also shows that a failed connect
        // gives up the earlier association.
        if (joined.isEmpty()) {
            QCOMPARE(a.radioState(), SimState::Disconnected);
            QVERIFY(!a.associated());
            return;
        }
        QCOMPARE(a.radioState(), SimState::Connected);
        QVERIFY(a.bssid == mac(joined.toLatin1().constData()));
        QCOMPARE(a.ssid, ssid.toStdString());
    }

    void connectOutcomeAndDelayComeFromTheFile()
    {
        // One line is replaced by two. "corp" is in the scan list, so the failure below can come
        // only from connect-outcome.
        SimFile file(QString(kRadio).replace("connect-delay = 0", "connect-delay = 300\nconnect-outcome = fail"));
        SimSource sim(file.path());
        QCOMPARE(sim.startConnect("wlan7", "corp", {}), int(WLAN_OK));
        QCOMPARE(sim.world().adapter("wlan7")->radioState(), SimState::Associating);
        // The macro evaluates world() anew on each try, so the state is seen to change once the
        // 300 ms are over; 3000 ms leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(sim.world().adapter("wlan7")->radioState(), SimState::Disconnected, 3000);

        file.write(QString(kRadio).replace("connect-delay = 0", "connect = refuse"));
        // Unlike connect-outcome = fail, a refusal is returned by startConnect() itself.
        QCOMPARE(sim.startConnect("wlan7", "corp", {}), int(WLAN_ERR_ACCESS_DENIED));
        QCOMPARE(sim.startConnect("nowhere", "corp", {}), int(WLAN_ERR_NOT_FOUND));
    }

    void rewritingTheFileDropsConnects()
    {
        // A minute is far longer than the test runs, so the connect is still pending when the file
        // is rewritten.
        SimFile file(QString(kRadio).replace("connect-delay = 0", "connect-delay = 60000"));
        SimSource sim(file.path());
        QCOMPARE(sim.startConnect("wlan7", "corp", {}), int(WLAN_OK));
        QCOMPARE(sim.world().adapter("wlan7")->radioState(), SimState::Associating);
        file.write(kRadio);
        // The new text describes the radio as connected to "lab net"; a pending connect that
        // survived the reading would still show Associating.
        QCOMPARE(sim.world().adapter("wlan7")->ssid, std::string("lab net"));
        QCOMPARE(sim.world().adapter("wlan7")->radioState(), SimState::Connected);
    }

    void driverRecordsFollowTheDescription()
    {
        SimFile file(kRadio);
        // The backend is given no path of its own, so the file has to be set here before the
        // queries.
        amb_sim_use(file.path());
        SimWlanBackend backend;
        uint8_t buf[4096];
        uint32_t n = 0;
        QCOMPARE(backend.queryOid("wlan7", OID_802_11_SSID, buf, sizeof buf, n), int(WLAN_OK));
        // The record has a fixed size: a 32-bit length, then the SSID field, of which only the
        // first 7 bytes are in use here.
        QCOMPARE(n, NDIS_SSID_SIZE);
        QCOMPARE(ndis_get32(buf), 7u);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf) + 4, 7), QByteArray("lab net"));
        QCOMPARE(backend.queryOid("wlan7", OID_802_11_AUTHENTICATION_MODE, buf, sizeof buf, n), int(WLAN_OK));
        QCOMPARE(ndis_get32(buf), uint32_t(NDIS_AUTH_WPA2_PSK));
        QCOMPARE(backend.queryOid("wlan7", OID_802_11_ENCRYPTION_STATUS, buf, sizeof buf, n), int(WLAN_OK));
        QCOMPARE(ndis_get32(buf), uint32_t(NDIS_AES_ENABLED));
        QCOMPARE(backend.queryOid("wlan7", OID_802_11_NETWORK_TYPE_IN_USE, buf, sizeof buf, n), int(WLAN_OK));
        QCOMPARE(ndis_get32(buf), uint32_t(NDIS_NET_OFDM24));
        // An "oid" line wins over the description, also as a failure.
        QCOMPARE(backend.queryOid("wlan7", OID_802_11_RSSI, buf, sizeof buf, n), int(WLAN_ERR_GEN_FAILURE));
        QCOMPARE(backend.queryOid("wlan7", 0xFFE414A7, buf, sizeof buf, n), int(WLAN_OK));
        QCOMPARE(n, 4u);
        QCOMPARE(int32_t(ndis_get32(buf)), -90);
        // The answer needs 4 bytes; a buffer of 3 gets an error, not a shortened value.
        QCOMPARE(backend.queryOid("wlan7", 0xFFE414A7, buf, 3, n), int(WLAN_ERR_BUFFER_TOO_SMALL));
        // Neither an "oid" line nor the description has an answer for this one.
        QCOMPARE(backend.queryOid("wlan7", 0x12345678, buf, sizeof buf, n), int(WLAN_ERR_NOT_SUPPORTED));
        amb_sim_use("");
    }

    void bssidListIsCutToTheRecordsThatFit()
    {
        SimWorld w;
        std::vector<std::string> errors;
        sim_parse(kRadio, w, errors);
        const std::vector<SimBss> &bss = w.adapters[0].bss;
        std::vector<uint8_t> whole = sim_bssid_list(bss, NDIS_BSSID_LIST_MAX);
        QCOMPARE(ndis_get32(whole.data()), 3u);
        // The list is a 32-bit count followed by records that begin with their own length, so the
        // second record starts at 4 + first.
        uint32_t first = ndis_get32(whole.data() + 4);
        QVERIFY(first >= ndis_bss::MIN_SIZE);
        QCOMPARE(ndis_get32(whole.data() + 4 + ndis_bss::DS_CONFIG_KHZ), 2412000u);
        QCOMPARE(ndis_get16(whole.data() + 4 + ndis_bss::CAPABILITY), uint16_t(0x0421));
        QCOMPARE(ndis_get32(whole.data() + 4 + first + ndis_bss::INFRASTRUCTURE), uint32_t(NDIS_MODE_IBSS));
        // Room for the count, the first record and 10 bytes of the second, which is too little for
        // it and so it is left out whole.
        std::vector<uint8_t> cut = sim_bssid_list(bss, 4 + first + 10);
        QCOMPARE(ndis_get32(cut.data()), 3u); // the driver still names all three
        QCOMPARE(uint32_t(cut.size()), 4 + first);
    }
};

// The tests need no GUI application. The moc output is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestDaskelWlanSim)
#include "tst_daskel_wlan_sim.moc"
