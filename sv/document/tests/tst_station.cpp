/*
 * Writes Station and AccessPoint records to XML elements, reads them back and checks what changes
 * on the way. saved() produces an element from a record and element() produces one from literal
 * XML; both use one shared QDomDocument, and the result goes to parse() of a fresh record. Further
 * cases cover defaults for absent or odd attributes, display labels, copying, equality,
 * construction from a scan entry and debug output.
 */
#include "accesspoint.h"
#include "station.h"

#include <QDomDocument>
#include <QtTest>

// Client station and access-point records and their elements in the project file.
class TestStation : public QObject
{
    Q_OBJECT

private slots:
    void displayName();
    void stationWrittenAndReadBack();
    void stationLegacyElements_data();
    void stationLegacyElements();
    void stationCopyKeepsLabel();
    void accessPointWrittenAndReadBack();
    void accessPointHiddenSsid();
    void accessPointLegacyElements_data();
    void accessPointLegacyElements();
    void accessPointEquality();
    void accessPointFromScanEntry();
    void debugTexts();
};

// Shared by the two helpers below. It supplies the factory for new elements and holds the tree
// that was parsed last.
static QDomDocument document;

// Each call replaces the previous tree in the shared document, so take the element and use it
// before parsing another text. Malformed XML would give a null element, not a test failure at this
// point.
static QDomElement element(const QString &xml)
{
    document.setContent(xml);
    return document.documentElement();
}

// Works for any record with a const save() that takes an element. The new element is never
// appended to the document; the returned handle keeps it alive.
template <typename Record>
static QDomElement saved(const Record &record, const char *tag)
{
    QDomElement item = document.createElement(QString::fromLatin1(tag));
    record.save(item);
    return item;
}

// The caller owns the returned object, which has no parent, and holds it in a QScopedPointer. The
// DNS server and the display label are deliberately left unset, because tests below rely on both
// being absent.
static Station *wirelessStation()
{
    auto *station = new Station;
    station->setType(Station::Wireless);
    station->setName("wlan0");
    station->setIpAddress(QHostAddress("10.0.0.5"));
    station->setService("18100");
    station->setMacAddress("00:1b:77:aa:bb:cc");
    station->setLinkSpeed(54000000);
    station->setProfile("Laptop");
    station->setBssid("00:11:22:33:44:55");
    station->setSsid("Ward");
    station->setDot11AuthAlgo("RSNA-PSK");
    station->setDot11CipherAlgo("CCMP");
    station->setDhcpServer(QHostAddress("10.0.0.1"));
    station->setGateway(QHostAddress("10.0.0.1"));
    station->setPhyTypes({"802.11g", "802.11n"});
    station->setCapabilities({"wpa2", "qos"});
    return station;
}

void TestStation::displayName()
{
    QScopedPointer<Station> station(wirelessStation());
    // Without a label the display name is composed from name, address and service.
    QCOMPARE(station->displayName(), QStringLiteral("wlan0 [10.0.0.5:18100]"));
    // Passing true makes the text a display label. It then takes precedence over the composed
    // form, and a later change of the plain name, here through the property system, leaves it
    // alone.
    station->setName("Mobile Agent [10.0.0.5:18100]", true);
    QCOMPARE(station->displayName(), QStringLiteral("Mobile Agent [10.0.0.5:18100]"));
    station->setProperty("name", "eth0");
    QCOMPARE(station->name(), QStringLiteral("eth0"));
    QCOMPARE(station->displayName(), QStringLiteral("Mobile Agent [10.0.0.5:18100]"));
}

void TestStation::stationWrittenAndReadBack()
{
    QScopedPointer<Station> written(wirelessStation());
    written->setName("Laptop 1", true);
    written->setName("wlan0");

    Station read;
    read.parse(saved(*written, "station"), "1.2");
    QCOMPARE(read.displayName(), written->displayName());
    QCOMPARE(read.type(), Station::Wireless);
    QCOMPARE(read.macAddress(), written->macAddress());
    QCOMPARE(read.linkSpeed(), written->linkSpeed());
    QCOMPARE(read.profile(), written->profile());
    QCOMPARE(read.bssid(), written->bssid());
    QCOMPARE(read.ssid(), written->ssid());
    QCOMPARE(read.dot11AuthAlgo(), written->dot11AuthAlgo());
    QCOMPARE(read.dot11CipherAlgo(), written->dot11CipherAlgo());
    QCOMPARE(read.ipAddress(), written->ipAddress());
    QCOMPARE(read.dhcpServer(), written->dhcpServer());
    QCOMPARE(read.gateway(), written->gateway());
    // An address that was never set must come back null, not as some parsed default.
    QVERIFY(read.dnsServer().isNull());
    QCOMPARE(read.service(), written->service());
    QCOMPARE(read.phyTypes(), written->phyTypes());
    QCOMPARE(read.capabilities(), written->capabilities());

    QScopedPointer<Station> ethernet(wirelessStation());
    // Covers the other station type together with an empty list, which must not come back as a
    // list holding one empty string.
    ethernet->setType(Station::Ethernet);
    ethernet->setPhyTypes({});
    Station readEthernet;
    readEthernet.parse(saved(*ethernet, "station"), "1.2");
    QCOMPARE(readEthernet.type(), Station::Ethernet);
    QVERIFY(readEthernet.phyTypes().isEmpty());
}

void TestStation::stationLegacyElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QStringList>("phyTypes");

    QTest::newRow("no type is wireless") << "<station profile=\"Laptop\"/>" << int(Station::Wireless)
                                         << "Laptop" << QStringList();
    // A type text that is not recognised is kept apart from a missing one: it gives -1, while a
    // missing type means wireless.
    QTest::newRow("unknown type") << "<station type=\"Bluetooth\"/>" << -1 << "" << QStringList();
    // The profile PDA is renamed to Smartphone on reading. The match is case-sensitive, so pda in
    // the next row is left as it is.
    QTest::newRow("PDA") << "<station profile=\"PDA\"/>" << int(Station::Wireless) << "Smartphone"
                         << QStringList();
    QTest::newRow("pda stays") << "<station profile=\"pda\"/>" << int(Station::Wireless) << "pda"
                               << QStringList();
    // Empty child elements are kept as empty strings, so two of them give a list of length two.
    QTest::newRow("empty items of older files")
        << "<station><phyTypes><rate/><rate/></phyTypes></station>" << int(Station::Wireless) << ""
        << QStringList{"", ""};
}

void TestStation::stationLegacyElements()
{
    QFETCH(QString, xml);
    QFETCH(int, type);
    QFETCH(QString, profile);
    QFETCH(QStringList, phyTypes);
    Station read;
    // Starts from a type other than the expected ones, so a parse() that skipped a missing
    // attribute would leave Ethernet behind and be caught.
    read.setType(Station::Ethernet);
    read.parse(element(xml), "1.2");
    QCOMPARE(int(read.type()), type);
    QCOMPARE(read.profile(), profile);
    QCOMPARE(read.phyTypes(), phyTypes);
}

void TestStation::stationCopyKeepsLabel()
{
    QObject owner;
    Station original(&owner);
    original.setName("Laptop 1", true);
    original.setName("wlan0");
    // The copy carries label and name separately, but not the parent, so owner has no hold on it.
    const Station copy(original);
    QCOMPARE(copy.displayName(), QStringLiteral("Laptop 1"));
    QCOMPARE(copy.name(), QStringLiteral("wlan0"));
    QCOMPARE(copy.parent(), nullptr);
}

static AccessPoint wardAccessPoint()
{
    AccessPoint accessPoint;
    accessPoint.setSsid("Ward");
    accessPoint.setBssid("00:11:22:33:44:55");
    accessPoint.setSupportedRates({"1", "2", "5.5", "11", "54"});
    accessPoint.setCapabilities({"ess", "privacy"});
    accessPoint.setChannel(11);
    accessPoint.setPrivacyEnabled(true);
    accessPoint.setBssMode(BssidEntry::Infrastructure);
    return accessPoint;
}

void TestStation::accessPointWrittenAndReadBack()
{
    const AccessPoint written = wardAccessPoint();
    const QDomElement item = saved(written, "access_point");
    // The exact attribute texts are checked because a round trip alone would still pass if save()
    // and parse() changed their format together.
    QCOMPARE(item.attribute("privacy_enabled"), QStringLiteral("1"));
    QCOMPARE(item.attribute("bss_mode"), QStringLiteral("Infrastructure"));
    AccessPoint read;
    read.parse(item, "1.2");
    // Relies on the equality operator, whose sensitivity to rates and mode is checked in
    // accessPointEquality().
    QVERIFY(read == written);
}

void TestStation::accessPointHiddenSsid()
{
    AccessPoint accessPoint;
    // An empty SSID is replaced by a visible placeholder, both in the setter and, below, when an
    // empty attribute is parsed.
    accessPoint.setSsid(QString());
    QCOMPARE(accessPoint.ssid(), QStringLiteral("<hidden>"));
    AccessPoint read;
    read.parse(element("<access_point ssid=\"\"/>"), "1.2");
    QCOMPARE(read.ssid(), QStringLiteral("<hidden>"));
}

void TestStation::accessPointLegacyElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("privacy");
    QTest::addColumn<quint32>("channel");

    QTest::newRow("empty mode") << "<access_point bss_mode=\"\" channel=\"6\"/>" << int(BssidEntry::Unknown)
                                << false << 6u;
    // Any number other than 0 might be found in the attribute; 2 has to count as enabled, not just
    // 1. The absent channel gives 0.
    QTest::newRow("no mode") << "<access_point privacy_enabled=\"2\"/>" << int(BssidEntry::Unknown) << true << 0u;
    // A channel that is not a number is read as 0, the same as a missing one.
    QTest::newRow("independent") << "<access_point bss_mode=\"Independent\" channel=\"x\"/>"
                                 << int(BssidEntry::Independent) << false << 0u;
}

void TestStation::accessPointLegacyElements()
{
    QFETCH(QString, xml);
    QFETCH(int, mode);
    QFETCH(bool, privacy);
    QFETCH(quint32, channel);
    AccessPoint read;
    // Set beforehand so that an empty or missing mode has to be reset to Unknown and cannot pass
    // by leaving the old value.
    read.setBssMode(BssidEntry::Infrastructure);
    read.parse(element(xml), "1.2");
    QCOMPARE(int(read.bssMode()), mode);
    QCOMPARE(read.privacyEnabled(), privacy);
    QCOMPARE(read.channel(), channel);
}

void TestStation::accessPointEquality()
{
    const AccessPoint a = wardAccessPoint();
    AccessPoint b(a);
    QVERIFY(a == b);
    // The same five rates with the first two swapped: equality compares the lists in order, not as
    // sets.
    b.setSupportedRates({"2", "1", "5.5", "11", "54"});
    QVERIFY(a != b);
    AccessPoint c(a);
    c.setBssMode(BssidEntry::Unknown);
    QVERIFY(a != c);
}

void TestStation::accessPointFromScanEntry()
{
    BssidEntry entry;
    // The scan entry has a null SSID, so the constructor has to apply the same placeholder as the
    // setter does.
    entry.setSsid(QString());
    entry.setBssid("00:11:22:33:44:55");
    entry.setChannel(36);
    entry.setPrivacyEnabled(true);
    entry.setSupportedRates({"6", "54"});
    entry.setBssMode(BssidEntry::Infrastructure);
    entry.setRssi(-61);
    const AccessPoint accessPoint(entry, nullptr);
    QCOMPARE(accessPoint.ssid(), QStringLiteral("<hidden>"));
    QCOMPARE(accessPoint.bssid(), entry.bssid());
    QCOMPARE(accessPoint.channel(), 36u);
    QVERIFY(accessPoint.privacyEnabled());
    QCOMPARE(accessPoint.supportedRates(), entry.supportedRates());
    QCOMPARE(accessPoint.bssMode(), BssidEntry::Infrastructure);
}

void TestStation::debugTexts()
{
    QScopedPointer<Station> station(wirelessStation());
    QString text;
    // The temporary QDebug writes into text and is destroyed at the end of this statement, so the
    // string is complete before it is compared.
    QDebug(&text) << *station << wardAccessPoint();
    // QDebug puts a space after each item; trimmed() removes the one left at the end.
    QCOMPARE(text.trimmed(), QStringLiteral("Station(wlan0 [10.0.0.5:18100]) AccessPoint(Ward,00:11:22:33:44:55,11)"));
}

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
