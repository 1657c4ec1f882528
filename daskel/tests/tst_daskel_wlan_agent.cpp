// Real agents over the simulated radio, one with each interface layer, and one without it,
// on this machine's own radios (there are none here, and no system bus): status, interface
// info, scans in pages, interface changes as the radio's file changes, OID values, WiFi
// connects and disconnects, and this machine's own interfaces.
#include "agent_harness.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSaveFile>
#include <QtTest>

#include <memory>

using namespace harness;

namespace {

constexpr quint16 PORT = 19600; // this test uses 19600 to 19602
// Sent with the reservation in start() and with each later request made through ask().
constexpr quint32 TOKEN = 0x5151;
// The same OID as 0xFFE414A7 in the radio's file, as the big-endian bytes a reply carries.
const QByteArray NOISE_OID = QByteArray::fromHex("ffe414a7");

// One radio on "lab" through a weak BSS, twenty BSSes in the air; the strongest "lab" BSS is
// 00:11:22:33:44:07.
QString radio(const QString &state = "connected")
{
    QString text = "[adapter wlsim0]\n"
                   "description = Linksys Dual Band Wireless-N Notebook Adapter\n"
                   "mac = 02:00:00:00:30:01\nipv4 = 10.20.0.5\ngateway = 10.20.0.1\ndns = 10.20.0.53\n"
                   "dhcp-server = 10.20.0.2\nlink-speed = 130000\nphy = b,g,n\n"
                   "ssid = lab\nbssid = 00:11:22:33:44:01\nrssi = -48\nauth = wpa2-psk\ncipher = ccmp\n"
                   "state = " +
                   state + "\noid 0xFFE414A7 = int:-90\n";
    // Every fourth BSS is "corp", the others "lab", and the last BSSID byte is i in hex. Signals
    // fall from -41 at i = 1 to -60 at i = 20, except for 7 (-35, "lab") and 8 (-30, "corp"). The
    // strongest BSS of all is thus in the wrong network, and a choice that ignores the SSID would
    // be caught. Odd ones are on 2437 MHz, even ones on 5180 MHz.
    for (int i = 1; i <= 20; ++i)
        text += QString("bss ssid=%1 bssid=00:11:22:33:44:%2 rssi=%3 freq=%4 rates=82,84,8b,96 cap=0x0411\n")
                    .arg(i % 4 == 0 ? "corp" : "lab")
                    .arg(i, 2, 16, QChar('0'))
                    .arg(i == 7   ? -35
                         : i == 8 ? -30
                                  : -40 - i)
                    .arg(i % 2 ? 2437000 : 5180000);
    return text;
}

// One agent process with what the tests need to talk to it. tn is the last transaction number
// used, and radioIndex stays 0 for an agent that reports no wireless interface.
struct Peer
{
    QString name;
    Agent agent;
    quint16 port = 0;
    quint32 tn = 100;
    QString simPath;
    quint32 radioIndex = 0;
    quint32 count = 0;
};

QByteArray bytes(const QByteArray &d, int offset, int n)
{
    return d.mid(offset, n);
}

// The text sits in a fixed-size field, and its length is a separate big-endian word at
// lengthOffset, so padding after the text is left out.
QByteArray text(const QByteArray &d, int offset, int lengthOffset)
{
    return d.mid(offset, int(be32(d, lengthOffset)));
}

QString ipv4At(const QByteArray &d, int offset)
{
    // The upper half of the first word is the address family, 2 for IPv4, and the address itself
    // starts eight bytes in. Another family gives a null string, which compares equal to the empty
    // address of an interface without IPv4.
    if (be32(d, offset) >> 16 != 2)
        return QString();
    return QHostAddress(be32(d, offset + 8)).toString();
}

// Builds the 672-byte connect request. The SSID field spans bytes 12 to 43 and its length follows
// at 44. ssidLen is passed apart from the SSID so that a test can send a length that does not
// match the text. Type 2 picks the strongest BSS of the SSID, type 0 goes by the SSID alone.
QByteArray connectPayload(quint32 index, quint32 type, const QByteArray &ssid, quint32 ssidLen)
{
    QByteArray p(672, '\0');
    putBe32(p, 0, index);
    putBe32(p, 4, 1);
    putBe32(p, 8, type);
    // Replacing as many bytes as are put in keeps the later offsets where they are.
    p.replace(12, ssid.size(), ssid);
    putBe32(p, 44, ssidLen);
    putBe32(p, 148, quint32(-50));
    putBe32(p, 152, 300);
    putBe32(p, 156, 3);
    return p;
}

QByteArray twoWords(quint32 a, quint32 b, int size = 8)
{
    QByteArray p(size, '\0');
    putBe32(p, 0, a);
    putBe32(p, 4, b);
    return p;
}

} // namespace

// The slots run in the order they are declared and share three running agents, so the order
// matters. The first checks need the radio still on 00:11:22:33:44:01, the connect by signal uses
// the scan made before it, and the link test puts the radio back on "lab" for those that follow. A
// test that changes a radio's state has to restore it or come after the tests that depend on it.
class TestDaskelWlanAgent : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Two agents get a simulated radio, one of them told that its platform version is 5.1; bare
    // gets none.
    Peer vista, xp, bare;
    UdpClient client;

    Peer &peer(int row) { return row == 0 ? vista : xp; }

    // QSaveFile writes a temporary file and renames it on commit, so an agent that reads the file
    // meanwhile sees the old or the new content and not half of it.
    void writeRadio(Peer &p, const QString &content)
    {
        QSaveFile f(p.simPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        QVERIFY(f.commit());
    }

    // Each call uses a new transaction number, so the agent handles it as a new request and does
    // not answer from its cache. Draining first keeps a late reply to an earlier request from
    // being taken for this one's.
    Response ask(Peer &p, quint32 cw, const QByteArray &payload = QByteArray())
    {
        client.drain();
        return client.exchange(request(cw, ++p.tn, TOKEN, 0, payload), p.port);
    }

    void start(Peer &p, quint16 port, const QString &version, bool withRadio)
    {
        p.port = port;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Values inherited from the caller's environment would otherwise choose the layer or the
        // radio for an agent that is meant to run without them.
        env.remove("DASKEL_WLAN_SIM");
        env.remove("DASKEL_PLATFORM_VERSION");
        if (withRadio) {
            p.simPath = dir.filePath(QString("radio-%1.txt").arg(port));
            writeRadio(p, radio());
            env.insert("DASKEL_WLAN_SIM", p.simPath);
        } else {
            // Nothing creates this path, so the agent finds no bus there and the machine's own
            // network services cannot affect the result.
            env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-system-bus"));
        }
        if (!version.isEmpty())
            env.insert("DASKEL_PLATFORM_VERSION", version);
        p.agent.process().setProcessEnvironment(env);
        QVERIFY2(p.agent.start({"-a", QString::number(port)}), qPrintable(p.agent.standardError()));

        // Status is asked without the token, as nothing is reserved yet. The count of interfaces
        // is at 464 and the mask of active ones at 468.
        Response status = client.exchange(request(0x80, ++p.tn), port);
        QCOMPARE(status.cw, 0x81u);
        p.count = be32(status.bytes, 464);
        const quint32 mask = be32(status.bytes, 468);
        // The mask has 32 bits, one for each interface, so a larger count could not be shown in
        // it; the bound also keeps the shifts by index - 1 in range.
        QVERIFY(p.count >= 1 && p.count <= 32);
        // This must succeed before the loop below, whose ask() calls carry the reserving token.
        Response reserve = client.exchange(request(0x82, ++p.tn, TOKEN, 0, reservePayload("wlan test")), port);
        QCOMPARE(reserve.status, 0);
        for (quint32 i = 1; i <= p.count; ++i) {
            Response info = ask(p, 0x24, indexPayload(i));
            QCOMPARE(info.cw, 0x30u);
            // Type 2 is wireless, type 1 wired.
            if (be32(info.bytes, 48) == 2)
                p.radioIndex = i;
        }
        if (withRadio) {
            // The simulated radio is expected after the machine's own interfaces, as the last
            // index.
            QCOMPARE(p.radioIndex, p.count);
            QVERIFY2(mask & (1u << (p.radioIndex - 1)), "the connected radio is active");
        } else {
            QCOMPARE(p.radioIndex, 0u);
        }
    }

    // The interface's change records, oldest first.
    QList<QByteArray> changes(Peer &p)
    {
        Response r = ask(p, 0x25, indexPayload(p.radioIndex));
        QList<QByteArray> records;
        // Another reply type gives an empty list, so a caller that polls simply tries again.
        if (r.cw != 0x31)
            return records;
        // The reply has eight slots of 156 bytes from offset 52, and a zero first word marks an
        // unused one. With all eight filled the list could not get longer, so a test that waits
        // for growth needs free slots.
        for (int k = 0; k < 8; ++k) {
            QByteArray rec = r.bytes.mid(52 + k * 156, 156);
            if (be32(rec, 0) != 0)
                records << rec;
        }
        return records;
    }

private slots:
    void initTestCase()
    {
        start(vista, PORT, QString(), true);
        start(xp, PORT + 1, "5.1", true);
        start(bare, PORT + 2, QString(), false);
    }

    void layerChoiceIsLogged()
    {
        QVERIFY(vista.agent.standardError().contains("Invoking Native Wifi handler\n"));
        QVERIFY(xp.agent.standardError().contains("Invoking XP handler\n"));
        QVERIFY(!xp.agent.standardError().contains("Invoking Native Wifi handler"));
        QVERIFY(vista.agent.standardError().contains("WLAN back end: simulated radio of " + vista.simPath + "\n"));
        // Without the simulated radio the real back end is chosen; this machine has no radio.
        QVERIFY2(bare.agent.standardError().contains("WLAN back end: this machine's radios (nl80211, NetworkManager); "
                                                     "wireless interfaces: none, every interface is wired\n"),
                 qPrintable(bare.agent.standardError()));
    }

    void interfaceInfo_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<quint32>("phy");
        QTest::newRow("Native Wifi") << 0 << 0xBu; // b, g, n
        QTest::newRow("XP") << 1 << 3u;            // the driver's network type: OFDM 2.4 GHz
    }

    void interfaceInfo()
    {
        QFETCH(int, row);
        QFETCH(quint32, phy);
        Peer &p = peer(row);
        Response r = ask(p, 0x24, indexPayload(p.radioIndex));
        const QByteArray &d = r.bytes;
        QCOMPARE(d.size(), 660);
        QCOMPARE(r.cw, 0x30u);
        QCOMPARE(be32(d, 44), p.radioIndex);
        QCOMPARE(be32(d, 48), 2u);
        QCOMPARE(be32(d, 52), 1u);
        QCOMPARE(bytes(d, 56, 6).toHex(), QByteArray("020000003001"));
        QCOMPARE(be32(d, 64), 130000u);
        QCOMPARE(text(d, 68, 196), QByteArray("Linksys Dual Band Wireless-N Notebook Adapter"));
        QCOMPARE(bytes(d, 200, 6).toHex(), QByteArray("001122334401"));
        QCOMPARE(text(d, 208, 240), QByteArray("lab"));
        QCOMPARE(be32s(d, 244), -48);
        QCOMPARE(be32(d, 248), 0x7FFFFFFFu);
        QCOMPARE(be32(d, 252), phy);
        QCOMPARE(be32(d, 256), 0x10u);
        QCOMPARE(be32(d, 260), 0x10u);
        // The four address fields are 24 bytes apart: own address, DHCP server, gateway, DNS
        // server. All four differ in the radio's file, so a swap of two would show.
        QCOMPARE(ipv4At(d, 296), QString("10.20.0.5"));
        QCOMPARE(ipv4At(d, 320), QString("10.20.0.2"));
        QCOMPARE(ipv4At(d, 344), QString("10.20.0.1"));
        QCOMPARE(ipv4At(d, 368), QString("10.20.0.53"));
        QCOMPARE(be32(d, 392), 2u); // connected
        QCOMPARE(be32(d, 396), 2u); // up with an address
    }

    void scanInPagesOfEight_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("Native Wifi") << 0;
        QTest::newRow("XP") << 1;
    }

    void scanInPagesOfEight()
    {
        QFETCH(int, row);
        Peer &p = peer(row);
        // The scan has to be started first; the page requests below then read its results.
        QCOMPARE(ask(p, 0x8A, indexPayload(p.radioIndex)).status, 0);
        QList<QByteArray> entries;
        // Each row is first index, last index and expected entries. Indexes count from 0 and the
        // last is included, so 16 to 23 asks for eight, but only 16 to 19 exist.
        const quint32 pages[][3] = {{0, 7, 8}, {8, 15, 8}, {16, 23, 4}};
        for (const auto &page : pages) {
            QByteArray payload(76, '\0');
            putBe32(payload, 0, p.radioIndex);
            putBe32(payload, 4, page[0]);
            putBe32(payload, 8, page[1]);
            Response r = ask(p, 0x23, payload);
            QCOMPARE(r.cw, 0x2Eu);
            QCOMPARE(r.bytes.size(), 1320);
            QCOMPARE(be32(r.bytes, 48), 20u);
            QCOMPARE(be32(r.bytes, 52), page[2]);
            for (quint32 k = 0; k < page[2]; ++k)
                entries << r.bytes.mid(60 + int(k) * 148, 148);
            // Unused slots must be zero. On the last page they start at 60 + 4 * 148 = 652, and 4
            // * 148 + 64 = 656 bytes are compared, up to offset 1308 of 1320.
            QCOMPARE(r.bytes.mid(60 + int(page[2]) * 148, (8 - int(page[2])) * 148 + 64),
                     QByteArray((8 - int(page[2])) * 148 + 64, '\0'));
        }
        QCOMPARE(entries.size(), 20);
        for (int i = 0; i < 20; ++i) {
            const QByteArray &e = entries[i];
            QCOMPARE(text(e, 0, 32), QByteArray((i + 1) % 4 == 0 ? "corp" : "lab"));
            // Byte 61 is the last of the BSSID, so this also proves that entries come in the order
            // of the radio's file, with none lost or doubled where pages meet.
            QCOMPARE(int(quint8(e[61])), i + 1);
            QCOMPARE(be32(e, 52), 4u);
            QCOMPARE(bytes(e, 36, 4).toHex(), QByteArray("82848b96"));
            QCOMPARE(bytes(e, 62, 2).toHex(), QByteArray("0411"));
            // 2437 MHz is channel 6 and 5180 MHz is channel 36.
            QCOMPARE(be32(e, 72), (i + 1) % 2 ? 6u : 36u);
            QCOMPARE(be32(e, 76), 1u);
            QCOMPARE(be32(e, 80), 0u);
        }
        QCOMPARE(be32s(entries[6], 64), -35);

        // A repeated request gets the cached answer, unchanged.
        QByteArray last(76, '\0');
        putBe32(last, 0, p.radioIndex);
        putBe32(last, 4, 16);
        putBe32(last, 8, 23);
        const QByteArray answer = ask(p, 0x23, last).bytes;
        // Sent past ask(), which would raise the transaction number; the same p.tn is what marks
        // this as a repeat.
        QCOMPARE(client.exchange(request(0x23, p.tn, TOKEN, 0, last), p.port).bytes, answer);

        // A page never holds more than eight entries, whatever the end index asks for.
        QByteArray wide(76, '\0');
        putBe32(wide, 0, p.radioIndex);
        // The start index is left at 0, so this asks for 21 entries.
        putBe32(wide, 8, 20);
        Response r = ask(p, 0x23, wide);
        QCOMPARE(be32(r.bytes, 52), 8u);
        // Index 20 is one past the last of the twenty, so the page has nothing to hold and is
        // refused.
        putBe32(wide, 4, 20);
        putBe32(wide, 8, 27);
        QCOMPARE(ask(p, 0x23, wide).status, -821);
    }

    // Qt Test finds a test's rows by the suffix _data. Calling the scan's function gives the same
    // two rows, one for each interface layer.
    void oidQuery_data() { scanInPagesOfEight_data(); }
    void oidQuery()
    {
        QFETCH(int, row);
        Peer &p = peer(row);
        Response r = ask(p, 0x26, twoWords(p.radioIndex, 0xFFE414A7));
        QCOMPARE(r.cw, 0x32u);
        QCOMPARE(r.bytes.size(), 1092);
        QCOMPARE(be32(r.bytes, 44), p.radioIndex);
        QCOMPARE(bytes(r.bytes, 48, 4), NOISE_OID);
        QCOMPARE(be32(r.bytes, 52), 4u);
        // -90 is 0xFFFFFFA6. The value is carried as little-endian bytes, a6 first, unlike the
        // big-endian words around it.
        QCOMPARE(bytes(r.bytes, 56, 8).toHex(), QByteArray("a6ffffff00000000"));
        // The radio's file does not define this OID. An index past the table, below, gives the
        // same status.
        QCOMPARE(ask(p, 0x26, twoWords(p.radioIndex, 0x01020304)).status, -820);
        QCOMPARE(ask(p, 0x26, twoWords(p.count + 1, 0xFFE414A7)).status, -820);
    }

    void linkFlipAddsAChangeRecord_data() { scanInPagesOfEight_data(); }
    void linkFlipAddsAChangeRecord()
    {
        QFETCH(int, row);
        Peer &p = peer(row);
        const QList<QByteArray> before = changes(p);
        QVERIFY(!before.isEmpty());
        QCOMPARE(be32(before.last(), 0), 2u);
        QCOMPARE(be32(before.last(), 4), 2u);
        QCOMPARE(text(before.last(), 20, 52), QByteArray("lab"));

        writeRadio(p, radio("disconnected"));
        // The macro evaluates changes(p) again on each try, so a fresh request goes out until the
        // agent has noticed the new file or five seconds are over.
        QTRY_COMPARE_WITH_TIMEOUT(changes(p).size(), before.size() + 1, 5000);
        const QList<QByteArray> after = changes(p);
        QCOMPARE(after.mid(0, before.size()), before); // older records stay, the newest comes last
        QCOMPARE(be32(after.last(), 0), 5u);           // disconnected
        QCOMPARE(be32(after.last(), 4), 0u);
        // The two words form one 64-bit value, high word first. They are joined before comparing
        // because the low word alone may wrap.
        QVERIFY((quint64(be32(after.last(), 108)) << 32 | be32(after.last(), 112)) >
                (quint64(be32(before.last(), 108)) << 32 | be32(before.last(), 112)));
        Response status = client.exchange(request(0x80, ++p.tn), p.port);
        QVERIFY(!(be32(status.bytes, 468) & (1u << (p.radioIndex - 1))));

        // Reconnecting adds the second record and leaves the radio as the later tests expect it.
        writeRadio(p, radio());
        QTRY_COMPARE_WITH_TIMEOUT(changes(p).size(), before.size() + 2, 5000);
        QCOMPARE(be32(changes(p).last(), 0), 2u);
    }

    void connectByStrongestSignal_data() { scanInPagesOfEight_data(); }
    void connectByStrongestSignal()
    {
        QFETCH(int, row);
        Peer &p = peer(row);
        // Scanned above: "lab" is strongest at 00:11:22:33:44:07; the stronger ...:08 is "corp".
        QCOMPARE(ask(p, 0x40, connectPayload(p.radioIndex, 2, "lab", 3)).status, 0);
        QVERIFY(p.agent.waitForError("doConnectToAP: preferred bssid is - 00:11:22:33:44:07\n"));
        // Status 0 only means that the request was taken. The join comes later, so the interface
        // info is polled until it shows the new BSSID.
        QTRY_COMPARE_WITH_TIMEOUT(bytes(ask(p, 0x24, indexPayload(p.radioIndex)).bytes, 200, 6).toHex(),
                                  QByteArray("001122334407"), 5000);
        QVERIFY(p.agent.waitForError(
            QString("CONNECT_TIMEOUT::Client has successfully connected on if_index %1\n").arg(p.radioIndex)));
    }

    void connectAndDisconnectChecks_data() { scanInPagesOfEight_data(); }
    void connectAndDisconnectChecks()
    {
        QFETCH(int, row);
        Peer &p = peer(row);
        // Valid indexes run from 1 to p.count, so one above and 0 are both refused.
        QCOMPARE(ask(p, 0x40, connectPayload(p.count + 1, 2, "lab", 3)).status, -811);
        QCOMPARE(ask(p, 0x40, connectPayload(0, 2, "lab", 3)).status, -811);
        // 100 bytes hold the index and SSID but not the whole 672-byte payload, and a short
        // request is refused.
        QCOMPARE(ask(p, 0x40, connectPayload(p.radioIndex, 2, "lab", 3).left(100)).status, -811);
        // An SSID length beyond the field is taken as 32: "lab" and 29 zero bytes match nothing.
        QCOMPARE(ask(p, 0x40, connectPayload(p.radioIndex, 2, "lab", 0xFFFFFFFF)).status, 0);
        // The request itself was accepted with 0; that no BSS matched is seen only in the log.
        QVERIFY(p.agent.waitForError("handle_pkt: No bssid found to connect \n"));

        QCOMPARE(ask(p, 0x41, twoWords(p.count + 1, 3)).status, -811);
        QCOMPARE(ask(p, 0x41).status, -811); // no index to read
        // Another network by its SSID, then the disconnect returns to the network of the reservation.
        QCOMPARE(ask(p, 0x40, connectPayload(p.radioIndex, 0, "corp", 4)).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(text(ask(p, 0x24, indexPayload(p.radioIndex)).bytes, 208, 240), QByteArray("corp"),
                                  5000);
        QCOMPARE(ask(p, 0x41, twoWords(p.radioIndex, 3)).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(text(ask(p, 0x24, indexPayload(p.radioIndex)).bytes, 208, 240), QByteArray("lab"),
                                  5000);
    }

    void machineInterfacesAreWired()
    {
        // Each non-loopback interface with an IPv4 address is listed with its own address and MAC.
        for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
            if (ni.flags() & QNetworkInterface::IsLoopBack)
                continue;
            QString v4;
            for (const QNetworkAddressEntry &a : ni.addressEntries())
                if (a.ip().protocol() == QAbstractSocket::IPv4Protocol && v4.isEmpty())
                    v4 = a.ip().toString();
            bool found = false;
            for (quint32 i = 1; i <= bare.count; ++i) {
                Response r = ask(bare, 0x24, indexPayload(i));
                // A wired interface carries its system name in the description field, which is how
                // it is paired with Qt's entry.
                if (text(r.bytes, 68, 196) != ni.name().toLatin1())
                    continue;
                found = true;
                QCOMPARE(be32(r.bytes, 48), 1u);
                // An interface without a hardware address is reported with six zero bytes. Both
                // sides are in upper case, as Qt writes its addresses.
                const QString mac = ni.hardwareAddress().isEmpty() ? "00:00:00:00:00:00" : ni.hardwareAddress();
                QCOMPARE(bytes(r.bytes, 56, 6).toHex(':').toUpper(), mac.toLatin1());
                QCOMPARE(ipv4At(r.bytes, 296), v4);
                // Up with an address is expected only when Qt reports both; for other interfaces
                // the state is left unchecked.
                if (!v4.isEmpty() && (ni.flags() & QNetworkInterface::IsRunning))
                    QCOMPARE(be32(r.bytes, 396), 2u);
            }
            QVERIFY2(found || bare.count == 32, qPrintable(ni.name())); // a full table keeps the first 32
        }
        for (quint32 i = 1; i <= bare.count; ++i)
            QVERIFY(text(ask(bare, 0x24, indexPayload(i)).bytes, 68, 196) != "lo");
    }

    void withoutTheRadioWlanQueriesFail()
    {
        // Index 1 exists on this agent but is wired, so the scan, its pages and the OID query are
        // refused for the kind of interface and not for the index.
        QCOMPARE(ask(bare, 0x8A, indexPayload(1)).status, -820);
        QByteArray page(76, '\0');
        putBe32(page, 0, 1);
        putBe32(page, 8, 7);
        QCOMPARE(ask(bare, 0x23, page).status, -821);
        QCOMPARE(ask(bare, 0x26, twoWords(1, 0x0D010101)).status, -820);
        QCOMPARE(ask(bare, 0x40, connectPayload(1, 0, "lab", 3)).status, 0); // taken, and never joins
        QVERIFY(bare.agent.waitForError("InterfaceStatsVista::doConnectToAP: Interface type (1) not wireless\n"));
    }

    void cleanupTestCase()
    {
        // A result of 0 is asked of each agent at the end, after all the refused requests above.
        for (Peer *p : {&vista, &xp, &bare})
            QCOMPARE(p->agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelWlanAgent)
#include "tst_daskel_wlan_agent.moc"
