/*
 * Feeds payloads built by the Answer helpers to the static decoders decodeClient,
 * decodeClientState and decodeOid, and compares the resulting records field by field. Requests are
 * checked the other way round, by the bytes they serialize to. Payloads go straight into an
 * AmbMessage, so no connection or event loop is involved. Many expected values, such as the SSID
 * "lab" or the RSSI -48, come from the defaults of Answer::IfInfo and Answer::Change, so changing
 * those defaults affects tests throughout the class.
 */
#include "ambclientrequest.h"
#include "ambclientstaterequest.h"
#include "ambcontrolwords.h"
#include "amboidrequest.h"
#include "support/interfaceanswers.h"

#include <QtTest>

// The interface-info, interface-change and OID answers as the agent lays them
// out, and what the main program's decoders make of them.
class TestAmbInterfaceRecords : public QObject
{
    Q_OBJECT

private:
    // Sets nothing but the payload, so the decoders are tested on the payload bytes alone,
    // whatever the control word is.
    static AmbMessage message(const QByteArray &payload)
    {
        AmbMessage msg;
        msg.setPayload(payload);
        return msg;
    }
    static AmbClient decodeInfo(const Answer::IfInfo &info)
    {
        return AmbClientFuture::decodeClient(message(Answer::ifInfoPayload(info)));
    }
    // Uses a fixed interface index of 3 and drops everything but the change list. Tests that check
    // the index or type of the answer call decodeClientState themselves.
    static IfChangeValues decodeChanges(quint32 type, const QList<Answer::Change> &changes)
    {
        return AmbClientStateFuture::decodeClientState(message(Answer::ifChangePayload(3, type, changes)))
            .ifChangeValues();
    }

private slots:
    void answerLayoutsHaveTheAgentsSizes()
    {
        QCOMPARE(Answer::ifInfoPayload({}).size(), 604);
        QCOMPARE(Answer::ifChangePayload(1, 2, {}).size(), 1320);
        QCOMPARE(Answer::scanPagePayload(0, {}).size(), 1264);
        // Three 4-byte words (index, code, length) and a value field of 1024 bytes make 1036.
        QCOMPARE(Answer::oidPayload(1, 2, 0, {}).size(), 1036);
        // Name length word at payload offset 152, link-layer state at 348.
        Answer::IfInfo info;
        info.name = "abc";
        // Four different bytes, so that a swapped byte order or a shifted field shows up in the
        // comparison.
        info.linkState = 0x11223344;
        const QByteArray payload = Answer::ifInfoPayload(info);
        QCOMPARE(payload.mid(152, 4), QByteArray::fromHex("00000003"));
        QCOMPARE(payload.mid(348, 4), QByteArray::fromHex("11223344"));
    }

    void indexRequestsSendTheIndexAndSixtyFourZeroBytes()
    {
        AmbClientRequest info;
        AmbClientStateRequest changes;
        // The casts give both sides the same type, which QCOMPARE requires.
        QCOMPARE(info.controlWord(), quint32(AmbControl::CTL_IF_INFO_REQ));
        QCOMPARE(changes.controlWord(), quint32(AmbControl::CTL_IF_CHANGE_INFO_REQ));
        QCOMPARE(info.index(), 0u);
        info.setIndex(3);
        // Again four different bytes: the index must go out most significant byte first, followed
        // by the zeros, for 68 bytes in all.
        changes.setIndex(0x01020304);
        QCOMPARE(info.toByteArray(), QByteArray::fromHex("00000003") + QByteArray(64, '\0'));
        QCOMPARE(changes.toByteArray(), QByteArray::fromHex("01020304") + QByteArray(64, '\0'));
        // A request that was never sent still has flow number 0.
        QCOMPARE(info.flowNum(), 0u);
    }

    void interfaceInfoDecodesEveryField()
    {
        Answer::IfInfo info;
        info.index = 2;
        // An IPv6 server next to the IPv4 addresses of the other fields checks that one answer can
        // mix both address families.
        info.dnsServer = QHostAddress("2001:db8::53");
        const AmbClient client = decodeInfo(info);
        QCOMPARE(client.index(), 2u);
        QCOMPARE(client.type(), AmbClient::Wireless);
        QCOMPARE(client.capabilities(), QStringList{"DHCP enabled"});
        QCOMPARE(client.macAddress(), QStringLiteral("02:00:00:00:00:01"));
        QCOMPARE(client.linkSpeed(), 54000u);
        QCOMPARE(client.name(), QStringLiteral("wlan0"));
        QCOMPARE(client.bssid(), QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(client.ssid(), QStringLiteral("lab"));
        QCOMPARE(client.rssi(), -48);
        // The largest positive 32-bit value has to come through unchanged.
        QCOMPARE(client.noise(), 0x7FFFFFFF);
        QCOMPARE(client.phyTypes(), (QStringList{"802.11 b", "802.11 g"}));
        QCOMPARE(client.dot11AuthAlgo(), QStringLiteral("WPA2 PSK"));
        QCOMPARE(client.dot11CipherAlgo(), QStringLiteral("CCMP"));
        QCOMPARE(client.ipAddress(), QHostAddress("10.1.2.3"));
        QCOMPARE(client.dhcpServer(), QHostAddress("10.1.2.1"));
        QCOMPARE(client.gateway(), QHostAddress("10.1.2.254"));
        QCOMPARE(client.dnsServer(), QHostAddress("2001:db8::53"));
        QCOMPARE(client.wlanL2Status(), AmbClient::WlanConnected);
        // The interface is wireless, so the link state goes to the WLAN status and the Ethernet
        // status keeps its initial value.
        QCOMPARE(client.enetL2Status(), AmbClient::EnetUninitialized);
        QCOMPARE(client.l3Status(), AmbClient::Connected);
    }

    void securityAndPhyNames_data()
    {
        // The three bit fields are treated differently: every known PHY bit adds a name to a list,
        // while authentication and cipher each give one name, that of the lowest known bit set.
        QTest::addColumn<quint32>("phyBits");
        QTest::addColumn<quint32>("authBits");
        QTest::addColumn<quint32>("cipherBits");
        QTest::addColumn<QStringList>("phyTypes");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("cipher");

        // PHY 0xB is 1+2+8, giving b, g and n. Authentication 0x18 has bits 0x8 and 0x10, and 0x8
        // wins as WPA2. Cipher 0x14 has 0x4 and 0x10, and 0x4 wins as WEP.
        QTest::newRow("first auth bit wins; WEP before CCMP") << 0xBu << 0x18u << 0x14u
                                                              << QStringList{"802.11 b", "802.11 g", "802.11 n"}
                                                              << "WPA2" << "WEP";
        QTest::newRow("nothing set") << 0u << 0u << 0u << QStringList{} << "" << "";
        // Cipher 0x3 sets the bits of both WEP40 and WEP104, and the lower one names the result.
        QTest::newRow("WEP of either key length") << 0x4u << 0x1u << 0x3u << QStringList{"802.11 a"} << "Shared Key"
                                                  << "WEP40";
        // Unknown bits are skipped without an error or a placeholder name, so the list and both
        // texts stay empty.
        QTest::newRow("bits above the low byte have no name") << 0xF0u << 0x100u << 0x200u << QStringList{} << ""
                                                              << "";
        QTest::newRow("WPA with TKIP") << 0x2u << 0x6u << 0x8u << QStringList{"802.11 g"} << "WPA" << "TKIP";
        QTest::newRow("WPA PSK with WEP104") << 0x1u << 0x4u << 0x2u << QStringList{"802.11 b"} << "WPA PSK"
                                             << "WEP104";
    }

    void securityAndPhyNames()
    {
        QFETCH(quint32, phyBits);
        QFETCH(quint32, authBits);
        QFETCH(quint32, cipherBits);
        Answer::IfInfo info;
        info.association.phyBits = phyBits;
        info.association.authBits = authBits;
        info.association.cipherBits = cipherBits;
        // Sets bits 1 to 7 but not bit 0. None of them has a name, so the capability list must
        // come out empty.
        info.capabilityBits = 0xFE;
        const AmbClient client = decodeInfo(info);
        // QTEST compares with the named column of the current row, which saves fetching the
        // expected value first.
        QTEST(client.phyTypes(), "phyTypes");
        QTEST(client.dot11AuthAlgo(), "auth");
        QTEST(client.dot11CipherAlgo(), "cipher");
        QCOMPARE(client.capabilities(), QStringList{});
    }

    void linkAndNetworkStates_data()
    {
        // The type decides which of the two link-layer statuses receives the link state; the other
        // stays uninitialized. The network state is decoded on its own, whatever the type.
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("linkState");
        QTest::addColumn<quint32>("networkState");
        // The expected enum values travel as int, so these columns need no meta-type for the
        // enums.
        QTest::addColumn<int>("clientType");
        QTest::addColumn<int>("wlan");
        QTest::addColumn<int>("enet");
        QTest::addColumn<int>("l3");

        QTest::newRow("wireless connected") << 2u << 2u << 2u << int(AmbClient::Wireless)
                                            << int(AmbClient::WlanConnected) << int(AmbClient::EnetUninitialized)
                                            << int(AmbClient::Connected);
        // The same link state 2 that means connected for wireless means unreachable for Ethernet.
        QTest::newRow("ethernet 2 is unreachable") << 1u << 2u << 1u << int(AmbClient::Ethernet)
                                                   << int(AmbClient::WlanUninitialized)
                                                   << int(AmbClient::EnetUnreachable) << int(AmbClient::Disconnected);
        QTest::newRow("wireless query failed") << 2u << 9u << 3u << int(AmbClient::Wireless) << int(AmbClient::WlanError)
                                               << int(AmbClient::EnetUninitialized) << int(AmbClient::Error);
        // Numbers past the known range fall back to Uninitialized instead of being cast to an enum
        // value that does not exist. Here this holds for link state 12 and network state 4 alike.
        QTest::newRow("wireless out of range") << 2u << 12u << 4u << int(AmbClient::Wireless)
                                               << int(AmbClient::WlanUninitialized)
                                               << int(AmbClient::EnetUninitialized) << int(AmbClient::Uninitialized);
        QTest::newRow("ethernet without a row") << 1u << 7u << 0u << int(AmbClient::Ethernet)
                                                << int(AmbClient::WlanUninitialized) << int(AmbClient::EnetError)
                                                << int(AmbClient::Uninitialized);
        // Ethernet link state 7 is still an error, but 8 is already out of range. The valid
        // network state 2 is decoded all the same.
        QTest::newRow("ethernet out of range") << 1u << 8u << 2u << int(AmbClient::Ethernet)
                                               << int(AmbClient::WlanUninitialized)
                                               << int(AmbClient::EnetUninitialized) << int(AmbClient::Connected);
        // Type 7 is reported as Unknown, yet its link state 6 is read as an Ethernet state.
        QTest::newRow("unknown type fills the ethernet state") << 7u << 6u << 2u << int(AmbClient::Unknown)
                                                                << int(AmbClient::WlanUninitialized)
                                                                << int(AmbClient::EnetOperational)
                                                                << int(AmbClient::Connected);
    }

    void linkAndNetworkStates()
    {
        QFETCH(quint32, type);
        QFETCH(quint32, linkState);
        QFETCH(quint32, networkState);
        Answer::IfInfo info;
        info.type = type;
        info.linkState = linkState;
        info.networkState = networkState;
        const AmbClient client = decodeInfo(info);
        QTEST(int(client.type()), "clientType");
        QTEST(int(client.wlanL2Status()), "wlan");
        QTEST(int(client.enetL2Status()), "enet");
        QTEST(int(client.l3Status()), "l3");
    }

    void textFields_data()
    {
        QTest::addColumn<QByteArray>("name");
        // Signed 64-bit, so that -1 (the text is expected whole) stays distinct from a length word
        // of 0xFFFFFFFF sent on purpose.
        QTest::addColumn<qint64>("nameLength");
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<qint64>("ssidLength");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedSsid");

        QTest::newRow("length cuts the text") << QByteArray("wlan-adapter") << qint64(4) << QByteArray("corporate")
                                              << qint64(4) << "wlan" << "corp";
        // The lengths 200 and 40 exceed the fields of 128 and 32 bytes. The text then ends at the
        // first NUL, so the bytes after it must not show.
        QTest::newRow("length beyond the field: up to the first NUL")
            << QByteArray("eth0\0garbage", 12) << qint64(200) << QByteArray("lab\0x", 5) << qint64(40) << "eth0"
            << "lab";
        // With no NUL in the field, its end limits the text. The SSID length 0xFFFFFFFF must not
        // be taken as negative, since all 32 characters are expected.
        QTest::newRow("full fields") << QByteArray(128, 'n') << qint64(128) << QByteArray(32, 's') << qint64(0xFFFFFFFF)
                                     << QString(128, 'n') << QString(32, 's');
        // A length of 0 gives an empty text even though the field holds characters.
        QTest::newRow("length 0") << QByteArray("eth0") << qint64(0) << QByteArray("lab") << qint64(0) << "" << "";
        // Bytes above 0x7F are read as Latin-1; a lone 0xE9 would not be valid UTF-8. The literal
        // is split after \xfc because the compiler would otherwise take the following "be" as more
        // hex digits.
        QTest::newRow("8-bit text") << QByteArray("caf\xe9") << qint64(-1) << QByteArray("\xfc" "ber") << qint64(-1)
                                    << QString::fromLatin1("caf\xe9") << QString::fromLatin1("\xfc" "ber");
    }

    void textFields()
    {
        QFETCH(QByteArray, name);
        QFETCH(qint64, nameLength);
        QFETCH(QByteArray, ssid);
        QFETCH(qint64, ssidLength);
        Answer::IfInfo info;
        info.name = name;
        info.nameLength = nameLength;
        info.association.ssid = ssid;
        info.association.ssidLength = ssidLength;
        const AmbClient client = decodeInfo(info);
        QTEST(client.name(), "expectedName");
        QTEST(client.ssid(), "expectedSsid");
        // The fields after them stay in place.
        QCOMPARE(client.rssi(), -48);
        QCOMPARE(client.gateway(), QHostAddress("10.1.2.254"));
    }

    void shortInterfaceInfoReadsZerosPastItsEnd()
    {
        const QByteArray full = Answer::ifInfoPayload({});
        // Up to and including the DHCP server's record.
        const AmbClient cut = AmbClientFuture::decodeClient(message(full.left(300)));
        // Fields that lie wholly before the cut decode as usual.
        QCOMPARE(cut.ssid(), QStringLiteral("lab"));
        QCOMPARE(cut.ipAddress(), QHostAddress("10.1.2.3"));
        QCOMPARE(cut.dhcpServer(), QHostAddress("10.1.2.1"));
        QVERIFY(cut.gateway().isNull());
        QVERIFY(cut.dnsServer().isNull());
        // The link state sits at offset 348, beyond the 300 bytes kept, so it reads as 0.
        QCOMPARE(cut.wlanL2Status(), AmbClient::WlanUninitialized);
        QCOMPARE(cut.l3Status(), AmbClient::Uninitialized);

        const AmbClient empty = AmbClientFuture::decodeClient(message(QByteArray()));
        QCOMPARE(empty.type(), AmbClient::Unknown);
        QCOMPARE(empty.name(), QString());
        // The MAC address is formatted from six zero bytes, so it is never an empty string, unlike
        // the name.
        QCOMPARE(empty.macAddress(), QStringLiteral("00:00:00:00:00:00"));
        QVERIFY(empty.ipAddress().isNull());

        // A longer answer than the layout: the extra bytes are not read.
        QCOMPARE(AmbClientFuture::decodeClient(message(full + QByteArray(100, '\x7f'))), decodeInfo({}));
    }

    void recordsCopyAndCompare()
    {
        // Declared first so that it is destroyed last. A parent deletes the children it still has,
        // which must not happen to records on the stack.
        QObject owner;
        AmbClient original(&owner);
        original = decodeInfo({});
        const AmbClient copy(original);
        // Copying takes over the values but not the parent, so the copy belongs to whoever made
        // it.
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(copy == original);
        QCOMPARE(decodeInfo({}), decodeInfo({}));

        Answer::IfInfo other;
        other.association.ssid = "guest";
        // One differing field is enough to make two records unequal; the SSID and the gateway
        // stand for a text and an address.
        QVERIFY(decodeInfo(other) != original);
        Answer::IfInfo otherGateway;
        otherGateway.gateway = QHostAddress("10.1.2.253");
        QVERIFY(decodeInfo(otherGateway) != original);

        AmbClient assigned(&owner);
        assigned = copy;
        // Assignment replaces the values only. The target keeps the parent it was created with.
        QCOMPARE(assigned.parent(), &owner);
        QVERIFY(assigned == original);
    }

    void changeListOldestFirst()
    {
        Answer::Change first;
        first.linkState = 5;
        first.networkState = 1;
        first.association.ssid = "";
        first.association.bssid = QByteArray(6, '\0');
        // Eight different bytes show whether the 64-bit value is put together in the right order.
        first.timestamp = 0x0102030405060708ull;
        first.ipAddress = QHostAddress();
        Answer::Change second;
        second.linkState = 2;
        second.networkState = 2;
        second.association.rssi = -71;
        second.association.phyBits = 0x8;
        second.association.authBits = 0x8;
        second.association.cipherBits = 0x8;
        // The top bit is set and the two halves differ, so a signed conversion or swapped 32-bit
        // words would be noticed.
        second.timestamp = 0xFFFFFFFF00000001ull;
        second.linkSpeed = 300000;

        const AmbClientState state = AmbClientStateFuture::decodeClientState(
            message(Answer::ifChangePayload(3, 2, {first, second})));
        QCOMPARE(state.index(), 3u);
        QCOMPARE(state.type(), AmbClient::Wireless);
        const IfChangeValues changes = state.ifChangeValues();
        // Changes come out in the order of their slots: the first one put into the payload is
        // changes[0].
        QCOMPARE(changes.size(), 2);

        QCOMPARE(changes[0].wlanL2Status(), AmbClient::WlanDisconnected);
        QCOMPARE(changes[0].enetL2Status(), AmbClient::EnetUninitialized);
        QCOMPARE(changes[0].l3Status(), AmbClient::Disconnected);
        QCOMPARE(changes[0].ssid(), QString());
        QCOMPARE(changes[0].timestamp(), 0x0102030405060708ull);
        QVERIFY(changes[0].ipAddress().isNull());

        QCOMPARE(changes[1].wlanL2Status(), AmbClient::WlanConnected);
        QCOMPARE(changes[1].l3Status(), AmbClient::Connected);
        QCOMPARE(changes[1].linkSpeed(), 300000u);
        QCOMPARE(changes[1].bssid(), QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(changes[1].ssid(), QStringLiteral("lab"));
        QCOMPARE(changes[1].rssi(), -71);
        QCOMPARE(changes[1].noise(), 0x7FFFFFFF);
        QCOMPARE(changes[1].phyTypes(), QStringList{"802.11 n"});
        QCOMPARE(changes[1].dot11AuthAlgo(), QStringLiteral("WPA2"));
        QCOMPARE(changes[1].dot11CipherAlgo(), QStringLiteral("TKIP"));
        QCOMPARE(changes[1].timestamp(), 0xFFFFFFFF00000001ull);
        QCOMPARE(changes[1].ipAddress(), QHostAddress("10.1.2.3"));

        // Ethernet interfaces fill the other link-layer state.
        const IfChangeValues wired = decodeChanges(1, {second});
        // The same change with link state 2 read as connected above; type 1 turns it into
        // EnetUnreachable.
        QCOMPARE(wired[0].enetL2Status(), AmbClient::EnetUnreachable);
        QCOMPARE(wired[0].wlanL2Status(), AmbClient::WlanUninitialized);
    }

    void changeListBounds_data()
    {
        QTest::addColumn<QList<quint32>>("linkStates");
        // The number of bytes kept from the payload. 1320 keeps all of it, smaller values cut it
        // short.
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("expected");

        // A link state of 0 marks an empty slot and ends the list, so the two filled slots after
        // it are not reported.
        QTest::newRow("first slot empty") << QList<quint32>{0, 2, 2} << 1320 << 0;
        QTest::newRow("three changes, five empty slots") << QList<quint32>{5, 6, 2} << 1320 << 3;
        QTest::newRow("an empty slot ends the list") << QList<quint32>{2, 0, 2} << 1320 << 1;
        // The layout has room for eight changes, which is the most the decoder may return.
        QTest::newRow("ten non-zero slots give eight") << QList<quint32>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2} << 1320 << 8;
        // Cuts at 224 bytes. The second change still counts because its link state lies before the
        // cut; the third reads as zeros and so ends the list.
        QTest::newRow("cut inside the second change") << QList<quint32>{2, 2, 2} << 8 + 156 + 60 << 2;
        // Eight bytes hold just the index and the type, so there is no change to report.
        QTest::newRow("only index and type") << QList<quint32>{2} << 8 << 0;
    }

    void changeListBounds()
    {
        QFETCH(QList<quint32>, linkStates);
        QFETCH(int, payloadSize);
        QList<Answer::Change> changes;
        for (quint32 linkState : linkStates) {
            Answer::Change change;
            change.linkState = linkState;
            changes << change;
        }
        const QByteArray payload = Answer::ifChangePayload(1, 2, changes).left(payloadSize);
        const IfChangeValues decoded = AmbClientStateFuture::decodeClientState(message(payload)).ifChangeValues();
        QTEST(decoded.size(), "expected");
    }

    void changeRecordsCompareAsAWhole()
    {
        Answer::Change change;
        const IfChangeValues a = decodeChanges(2, {change, change});
        QCOMPARE(a, decodeChanges(2, {change, change}));
        // The list decoded above is not affected. Only the second record of the new list differs
        // from it, and that must make the whole lists unequal.
        change.timestamp = 1;
        QVERIFY(a != decodeChanges(2, {Answer::Change(), change}));
        const IfChange copy(a[0]);
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(copy == a[0]);
    }

    void oidRequestPayload()
    {
        AmbOidRequest request;
        QCOMPARE(request.controlWord(), quint32(AmbControl::CTL_OID_REQ));
        // Index and code start at 0, so an untouched request is already eight bytes long.
        QCOMPARE(request.toByteArray(), QByteArray(8, '\0'));
        request.setIndex(2);
        request.setCode(0x0D010206);
        // The index comes first and the code second, each as a 4-byte word with the most
        // significant byte first.
        QCOMPARE(request.toByteArray(), QByteArray::fromHex("000000020d010206"));
    }

    void oidValue_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected");

        // The value is handed on as raw bytes in the order they arrived; the decoder does not turn
        // them into a number.
        QTest::newRow("four bytes") << Answer::oidPayload(2, 0x0D010206, 4, QByteArray::fromHex("9cffffff"))
                                    << QByteArray::fromHex("9cffffff");
        QTest::newRow("six bytes") << Answer::oidPayload(1, 7, 6, "abcdefgh") << QByteArray("abcdef");
        // The claimed 2000 bytes are limited to the 1024 that the value field can hold.
        QTest::newRow("length beyond the field") << Answer::oidPayload(1, 7, 2000, QByteArray(1024, 'v'))
                                                 << QByteArray(1024, 'v');
        // Here 0xFFFFFFFF counts as -1 and gives an empty value, whereas the same length word on
        // an SSID gives the full field.
        QTest::newRow("negative length") << Answer::oidPayload(1, 7, 0xFFFFFFFF, "abc") << QByteArray();
        // 12 bytes of header and 3 of the value remain. The result keeps the claimed length of 6
        // and is filled up with zeros.
        QTest::newRow("value cut short") << Answer::oidPayload(1, 7, 6, "abcdef").left(12 + 3)
                                         << QByteArray("abc\0\0\0", 6);
        QTest::newRow("length zero") << Answer::oidPayload(1, 7, 0, "abc") << QByteArray();
    }

    void oidValue()
    {
        QFETCH(QByteArray, payload);
        const AmbOid oid = AmbOidFuture::decodeOid(message(payload));
        QTEST(oid.oid(), "expected");
        // Takes the expected index from the last byte of the leading big-endian word, which works
        // only for indexes below 256; the rows use 1 and 2.
        QCOMPARE(oid.index(), payload.size() >= 4 ? quint32(quint8(payload[3])) : 0u);
    }
};

// A core application is enough, as the decoders need neither windows nor a display.
QTEST_GUILESS_MAIN(TestAmbInterfaceRecords)
#include "tst_ambinterfacerecords.moc"
