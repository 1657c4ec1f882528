/*
 * Drives Result through its public calls and through its XML element, checking the cycles, the
 * per-client index, the access point history and the signals. Small helpers build stations, access
 * points and measurements, and fillCycles feeds them in the order of a real run: station first,
 * then for each cycle start, location, measurements, end. That order matters, because a
 * measurement takes the latest location and is indexed only under a station already known. The
 * element and saved helpers go to and from XML through one shared document. Result names come from
 * a counter that outlives the single tests, so no test may assume a fresh start.
 */
#include "area.h"
#include "clientresult.h"
#include "config.h"
#include "result.h"
#include "site.h"
#include "station.h"

#include <QDomDocument>
#include <QSignalSpy>
#include "domtesting.h"

#include <QtTest>

// The assessment record: what it takes in, its cycles and its element in the file.
class TestResult : public QObject
{
    Q_OBJECT

private slots:
    void namesAndTime();
    void ecosystemNames();
    void accessPointHistory();
    void stationsIndexTheirClients();
    void measurementsTakeTheLastLocation();
    void emptyMeasurementListEmitsNothing();
    void removeLastMeasurement();
    void removeMiddleCycleRenumbers();
    void removeOutsideTheCycles();
    void ranges();
    void ecosystemDevicesFallback_data();
    void ecosystemDevicesFallback();
    void timeFromName_data();
    void timeFromName();
    void writtenAndReadBack();
    void idsReadMoveTheCounterOn();
    void setConfigCopies();
    void aHeldLocationIsCopiedNotTaken();

private:
    Site m_site;
    // Creates the area on first use and returns the same one afterwards. It lives in m_site, so
    // results created in it can outlast the test that made them.
    Area *area() { return m_site.areas().isEmpty() ? m_site.createArea() : m_site.areas().first(); }
};

// Shared by the two helpers below. Each call of element replaces its content, while saved only
// uses it to create elements.
static QDomDocument document;

static QDomElement element(const QString &xml)
{
    document.setContent(xml);
    return document.documentElement();
}

// The element is never attached to the document's tree; the tests read it directly or hand it to
// parseFrom.
static QDomElement saved(const Result &result)
{
    QDomElement item = document.createElement("result");
    saveTo(result, item);
    return item;
}

// The unit is bits/s whatever the metric, as the tests look only at values and kinds. Without a
// bssid the measurement belongs to no particular access point.
static Measurement measurement(int cycle, const QString &metric, const QString &client, double value,
                               const QString &bssid = QString())
{
    Measurement m;
    m.setCycle(cycle);
    m.setMetric(metric);
    m.setPrimaryClient(client);
    m.setBssid(bssid);
    m.setQuantity(Quantity(value, Quantity::BitsPerSecond));
    return m;
}

// Made on the heap and without a parent because addStation takes it over: a station replaced later
// is deleted by the result.
static Station *station(const QString &label, const QString &ssid, const QString &profile)
{
    auto *s = new Station;
    s->setName(label, true);
    s->setSsid(ssid);
    s->setProfile(profile);
    return s;
}

// The BSSID is fixed, so repeated calls describe the same access point and end up in one history
// unless the caller changes it.
static AccessPoint accessPoint(const QString &ssid, quint32 channel)
{
    AccessPoint ap;
    ap.setBssid("00:11:22:33:44:55");
    ap.setSsid(ssid);
    ap.setChannel(channel);
    return ap;
}

// Three cycles, each with a location and two measurements of one client.
static void fillCycles(Result &result, int cycles)
{
    // The station has to come first, or the measurements below would not be indexed under the
    // client.
    result.addStation(station("laptop", "Ward", "Laptop"));
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        result.measureStart(cycle);
        // Position and goodput value are derived from the cycle number, so a test can tell which
        // cycle survived a removal: cycle 3 is at (30, 30) with value 3.
        result.addLocation(new Location(QPointF(cycle * 10, cycle * 10), nullptr));
        result.addMeasurements({measurement(cycle, "Downstream Data Goodput", "laptop", cycle),
                                measurement(cycle, "Signal Strength", "laptop", -60 - cycle, "aa")});
        result.measureEnd(cycle);
    }
}

// Keeps the list order, so a comparison checks both the numbering and the sequence of the
// measurements.
static QList<int> cyclesOf(const MeasurementList &list)
{
    QList<int> cycles;
    for (Measurement *m : list)
        cycles << m->cycle();
    return cycles;
}

void TestResult::namesAndTime()
{
    Result *first = area()->createResult();
    Result *second = area()->createResult();
    // Skips the six letters of "result". The number is read rather than assumed, because results
    // made by other tests move the same counter on.
    const int n = first->objectName().mid(6).toInt();
    QVERIFY(first->objectName().startsWith("result"));
    QCOMPARE(second->objectName(), QStringLiteral("result%1").arg(n + 1));
    // A new result is named after its creation time, spelled in the C locale so that day and month
    // names do not follow the system language.
    QCOMPARE(first->name(), QLocale::c().toString(first->time(), "ddd MMM d yyyy hh:mm:ss"));
    // Allows for the time passing between creation and this check.
    QVERIFY(qAbs(first->time().secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(QLocale::c().toString(QDateTime(QDate(2010, 12, 16), QTime(13, 52, 3)), Result::timeFormat),
             QStringLiteral("Thu Dec 16 2010 13:52:03"));
}

void TestResult::ecosystemNames()
{
    Result result;
    for (const char *group : {"PDA_Clients", "", "Laptop_1", "Smartphone_Clients", "Laptop_1"})
        result.addEcosystemGroup(group);
    // PDA_Clients is stored as Smartphone_Clients, which is why that name stands before Laptop_1.
    // The later Smartphone_Clients and the second Laptop_1 are then duplicates, and the empty name
    // is dropped.
    QCOMPARE(result.ecosystemGroups(), (QStringList{"Smartphone_Clients", "Laptop_1"}));
    for (const char *device : {"QT4807", "", "QT4807", "QN4807"})
        result.addEcosystemDevice(device);
    // Devices also lose empty and repeated names and keep their order of arrival.
    QCOMPARE(result.ecosystemDevices(), (QStringList{"QT4807", "QN4807"}));
}

void TestResult::accessPointHistory()
{
    Result result;
    QSignalSpy updated(&result, &Result::accessPointsUpdated);
    result.addAccessPoint(accessPoint("Ward", 6));
    // An identical sighting adds no entry, and neither does the next one, which differs only in
    // lacking an SSID.
    result.addAccessPoint(accessPoint("Ward", 6));
    result.addAccessPoint(accessPoint(QString(), 6));
    QCOMPARE(result.accessPointHistory("00:11:22:33:44:55").size(), 1);
    // A changed channel makes a second history entry, and accessPoint then returns this newest
    // one.
    result.addAccessPoint(accessPoint("Ward", 11));
    QCOMPARE(result.accessPointHistory("00:11:22:33:44:55").size(), 2);
    QCOMPARE(result.accessPoint("00:11:22:33:44:55")->channel(), 11u);
    QCOMPARE(result.accessPoints().size(), 1);
    // Only the first sighting and the channel change are announced; the two sightings that added
    // nothing stay silent.
    QCOMPARE(updated.count(), 2);
    QCOMPARE(result.accessPoint("ff:ff:ff:ff:ff:ff"), nullptr);
}

void TestResult::stationsIndexTheirClients()
{
    Result result;
    result.addLocation(new Location(QPointF(1, 1), nullptr));
    result.addMeasurement(measurement(1, "SNR", "early", 30)); // before its station: never indexed
    result.addStation(station("early", "Ward", "Laptop"));
    result.addMeasurement(measurement(1, "SNR", "early", 31));
    result.addMeasurement(measurement(1, "Signal Strength", "early", -60, "aa"));
    result.addMeasurement(measurement(1, "Signal Strength", "early", -70, "bb"));

    ClientResult *client = result.clientResult("early");
    QVERIFY(client);
    QCOMPARE(client->serviceSet(), QStringLiteral("Ward"));
    QCOMPARE(client->hostType(), QStringLiteral("Laptop"));
    // Only the value 31 is counted, as 30 arrived before the station did.
    QCOMPARE(client->measurements("SNR", QString()).size(), 1);
    // An empty BSSID is a key of its own, not a wildcard: measurements stored under aa and bb are
    // not found with it.
    QCOMPARE(client->measurements("Signal Strength", QString()).size(), 0);
    QCOMPARE(client->measurements("Signal Strength", "bb").size(), 1);
    QCOMPARE(client->bssids(), (QStringList{"aa", "bb"}));
    QCOMPARE(client->metrics(), (QStringList{"SNR", "Signal Strength"}));

    // A QPointer, so the test can see the old station being deleted after its replacement.
    QPointer<Station> replaced = result.station("early");
    result.addStation(station("early", "Office", "Smartphone"));
    // The client's record is the same object after the replacement, with its measurements; only
    // service set and host type follow the new station.
    QCOMPARE(result.clientResult("early"), client);
    QCOMPARE(client->serviceSet(), QStringLiteral("Office"));
    QCOMPARE(client->hostType(), QStringLiteral("Smartphone"));
    QCOMPARE(result.stations().size(), 1);
    // The replaced station is deleted through the event queue. No event loop runs here, so the
    // pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!replaced);
}

void TestResult::measurementsTakeTheLastLocation()
{
    Result result;
    result.addLocation(new Location(QPointF(1, 2), nullptr));
    result.addLocation(new Location(QPointF(3, 4), nullptr));
    Measurement delivered = measurement(2, "SNR", "x", 1);
    delivered.setTag("metric", "SNR");
    // This location must be overridden: the result puts in its latest one, (3, 4), whatever the
    // measurement brought along.
    delivered.setLocation(Location(QPointF(99, 99), nullptr));
    QSignalSpy updated(&result, &Result::measurementsUpdated);
    result.addMeasurement(delivered);
    QCOMPARE(updated.count(), 1);
    Measurement *kept = result.measurements().first();
    QCOMPARE(kept->location().point(), QPointF(3, 4));
    QCOMPARE(kept->tag("metric"), QStringLiteral("SNR"));
    // The result keeps a copy of its own, with the tag, and not the local object passed in.
    QCOMPARE(kept->parent(), &result);
    // Locations are numbered from 1, so with two of them both 0 and 3 are out of range and give
    // null.
    QCOMPARE(result.location(2)->point(), QPointF(3, 4));
    QCOMPARE(result.location(0), nullptr);
    QCOMPARE(result.location(3), nullptr);
}

void TestResult::emptyMeasurementListEmitsNothing()
{
    Result result;
    QSignalSpy updated(&result, &Result::measurementsUpdated);
    QSignalSpy changed(&result, &Result::changed);
    result.addMeasurements({});
    // Adding the two counts covers both signals at once, since neither count can be negative.
    QCOMPARE(updated.count() + changed.count(), 0);
}

void TestResult::removeLastMeasurement()
{
    Result result;
    fillCycles(result, 3);
    QCOMPARE(result.cycleCount(), 3);
    result.removeLastMeasurement();
    QCOMPARE(result.cycleCount(), 2);
    QCOMPARE(result.locations().size(), 2);
    // Cycle 3 takes its location, both its measurements and its index entries along: 3 - 1 leaves
    // 2 goodput values for the client.
    QCOMPARE(cyclesOf(result.measurements()), (QList<int>{1, 1, 2, 2}));
    QCOMPARE(result.clientResult("laptop")->measurements("Downstream Data Goodput", QString()).size(), 2);
}

void TestResult::removeMiddleCycleRenumbers()
{
    Result result;
    fillCycles(result, 3);
    // Kept to show that the later location moves up as the same object and is not made anew.
    Location *third = result.location(3);
    QSignalSpy locations(&result, &Result::locationsUpdated);
    QSignalSpy measurements(&result, &Result::measurementsUpdated);
    result.removeMeasurement(2);
    QCOMPARE(result.locations(), (LocationList{result.location(1), third}));
    QCOMPARE(cyclesOf(result.measurements()), (QList<int>{1, 1, 2, 2}));
    // Index 2 is the first measurement after those of cycle 1. It now says cycle 2 but keeps the
    // value 3 of the former third cycle.
    QCOMPARE(result.measurements().at(2)->value(), 3.0);
    QCOMPARE(result.cycleCount(), 2);
    // One removal gives one signal of each sort, although two measurements go and two others are
    // renumbered.
    QCOMPARE(locations.count(), 1);
    QCOMPARE(measurements.count(), 1);
    // The per-client index must lose the removed cycle too, or it would keep pointing at
    // measurements that are gone.
    QCOMPARE(result.clientResult("laptop")->measurements("Signal Strength", "aa").size(), 2);
}

void TestResult::removeOutsideTheCycles()
{
    Result result;
    fillCycles(result, 2);
    // Cycle numbers below 1 or beyond the last cycle are ignored and change nothing.
    result.removeMeasurement(0);
    result.removeMeasurement(-3);
    result.removeMeasurement(5);
    QCOMPARE(result.locations().size(), 2);
    QCOMPARE(result.measurements().size(), 4);
    QCOMPARE(result.cycleCount(), 2);
}

void TestResult::ranges()
{
    Result result;
    fillCycles(result, 3);
    // Ranges start at an index counted from 0, unlike location(), which counts from 1: index 1 is
    // location 2, and from there 2 of the 3 remain.
    QCOMPARE(result.locationsRange(1).size(), 2);
    QCOMPARE(result.locationsRange(1, 1), LocationList{result.location(2)});
    // There are 6 measurements, and -1 means up to the end, so starting at 4 leaves 2. A start at
    // the size or below 0 gives an empty list.
    QCOMPARE(result.measurementsRange(4, -1).size(), 2);
    QCOMPARE(result.measurementsRange(6).size(), 0);
    QCOMPARE(result.measurementsRange(-1, 2).size(), 0);
}

void TestResult::ecosystemDevicesFallback_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("devices");
    // A record without the element gets a placeholder name, whereas an element that is present but
    // empty means that there are no devices. An empty value in the list is dropped.
    QTest::newRow("none") << "<result/>" << QStringList{"Ecosystem device"};
    QTest::newRow("empty") << "<result><ecosystemdevices/></result>" << QStringList();
    QTest::newRow("listed") << "<result><ecosystemdevices><ecosystemdevice value=\"QT4807\"/>"
                               "<ecosystemdevice value=\"\"/></ecosystemdevices></result>"
                            << QStringList{"QT4807"};
}

void TestResult::ecosystemDevicesFallback()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, devices);
    Result result;
    parseFrom(result, element(xml), "1.2");
    QCOMPARE(result.ecosystemDevices(), devices);
}

void TestResult::timeFromName_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QDateTime>("time");
    const QDateTime stamp(QDate(2010, 12, 16), QTime(13, 52, 3));
    // The time attribute is used where it is present, while a name that holds a time serves only
    // when the attribute is absent. A name with text before the time does not count, and
    // unreadable text gives an invalid time.
    QTest::newRow("time") << "<result time=\"Thu Dec 16 2010 13:52:03\" name=\"walk\"/>" << stamp;
    QTest::newRow("name") << "<result name=\"Thu Dec 16 2010 13:52:03\"/>" << stamp;
    QTest::newRow("merge") << "<result name=\"Merge Thu Dec 16 2010 13:52:03\"/>" << QDateTime();
    QTest::newRow("malformed") << "<result time=\"yesterday\"/>" << QDateTime();
}

void TestResult::timeFromName()
{
    QFETCH(QString, xml);
    QFETCH(QDateTime, time);
    Result result;
    parseFrom(result, element(xml), "1.2");
    // Validity is compared first, because some rows expect no usable time at all.
    QCOMPARE(result.time().isValid(), time.isValid());
    if (time.isValid())
        QCOMPARE(result.time(), time);
}

void TestResult::writtenAndReadBack()
{
    // Fills a result with every sort of content, writes it, reads it into a second one and
    // compares the two. It then writes the second again to check the order of the elements.
    Result written;
    written.setName("Ward 3 walk");
    written.config()->setTestedBy("A. Engineer");
    fillCycles(written, 3);
    written.addStation(station("phone", "Ward", "Smartphone"));
    written.addAccessPoint(accessPoint("Ward", 6));
    AccessPoint other = accessPoint("Office", 1);
    other.setBssid("00:aa:bb:cc:dd:ee");
    written.addAccessPoint(other);
    // Arrives after the other access point although it belongs to the first one, so that the order
    // check at the end has something to tell apart.
    written.addAccessPoint(accessPoint("Ward", 11));
    written.addEcosystemGroup("Laptop_1");
    written.addEcosystemDevice("QT4807");
    Measurement missing = measurement(3, "SNR", "phone", 0);
    // Replaces the value 0 with a missing quantity, which has to come back as missing and not as a
    // zero.
    missing.setQuantity(Quantity(Quantity::CCI));
    written.addMeasurement(missing);

    QDomElement item = saved(written);
    item.setAttribute("cycles", "99"); // not read
    QSignalSpy changed(&written, &Result::changed);

    Result read;
    parseFrom(read, item, "1.2");
    QCOMPARE(read.objectName(), written.objectName());
    QCOMPARE(read.name(), QStringLiteral("Ward 3 walk"));
    // Compared in whole seconds, since the written time format carries no milliseconds.
    QCOMPARE(read.time().toSecsSinceEpoch(), written.time().toSecsSinceEpoch());
    QCOMPARE(read.config()->testedBy(), QStringLiteral("A. Engineer"));
    QCOMPARE(read.cycleCount(), 3);
    QCOMPARE(read.locations().size(), 3);
    QCOMPARE(read.location(2)->point(), QPointF(20, 20));
    QCOMPARE(cyclesOf(read.measurements()), cyclesOf(written.measurements()));
    QVERIFY(read.measurements().last()->isMissing());
    QCOMPARE(read.clients(), (QStringList{"laptop", "phone"}));
    QCOMPARE(read.station("phone")->profile(), QStringLiteral("Smartphone"));
    // The client index is rebuilt on reading: one signal strength for each of the three cycles.
    QCOMPARE(read.clientResult("laptop")->measurements("Signal Strength", "aa").size(), 3);
    QCOMPARE(read.accessPointHistory("00:11:22:33:44:55").size(), 2);
    QCOMPARE(read.accessPoint("00:aa:bb:cc:dd:ee")->ssid(), QStringLiteral("Office"));
    QCOMPARE(read.ecosystemGroups(), QStringList{"Laptop_1"});
    QCOMPARE(read.ecosystemDevices(), QStringList{"QT4807"});

    // Stations and access points keep the order in which they first arrived.
    QDomElement again = saved(read);
    QStringList stations;
    for (QDomElement s = again.firstChildElement("stations").firstChildElement(); !s.isNull(); s = s.nextSiblingElement())
        stations << s.attribute("name");
    QCOMPARE(stations, (QStringList{"laptop", "phone"}));
    QStringList bssids;
    for (QDomElement a = again.firstChildElement("aps").firstChildElement(); !a.isNull(); a = a.nextSiblingElement())
        bssids << a.attribute("bssid") + "/" + a.attribute("channel");
    // Access points are written in groups: channel 11 follows channel 6 of the same BSSID,
    // although the other access point arrived between them.
    QCOMPARE(bssids, (QStringList{"00:11:22:33:44:55/6", "00:11:22:33:44:55/11", "00:aa:bb:cc:dd:ee/1"}));
}

void TestResult::idsReadMoveTheCounterOn()
{
    Result read;
    // Reading a number above the counter raises it, so a result created later cannot receive a
    // name already used in the file. This assumes that fewer than 900 results were made before in
    // this process.
    parseFrom(read, element("<result id=\"result900\"/>"), "1.2");
    Result next;
    QCOMPARE(next.objectName(), QStringLiteral("result901"));
}

void TestResult::setConfigCopies()
{
    Config source;
    source.setTestedBy("someone");
    Result result;
    QSignalSpy changed(&result, &Result::changed);
    result.setConfig(&source);
    QCOMPARE(result.config()->testedBy(), QStringLiteral("someone"));
    // The result holds a copy under its own ownership, so the caller's Config may change or go
    // away without affecting it.
    QVERIFY(result.config() != &source);
    QCOMPARE(result.config()->parent(), &result);
    QCOMPARE(changed.count(), 1);
}

// A location another record holds stays with it: the result takes a copy, so that
// no record is left holding a location another one deleted.
void TestResult::aHeldLocationIsCopiedNotTaken()
{
    Area area;
    Result *first = area.createResult();
    Result *second = area.createResult();
    first->addLocation(new Location(QPointF(1, 2), nullptr));
    Location *held = first->location(1);
    // The location already belongs to the first result, so the second must copy it. Sharing the
    // pointer would leave two owners for one object.
    second->addLocation(held);
    // Adding a location the result itself holds copies it as well, otherwise one object would
    // stand in the list twice and serve two cycles.
    second->addLocation(second->location(1));
    QCOMPARE(held->parent(), first);
    QCOMPARE(first->locations().size(), 1);
    QCOMPARE(second->locations().size(), 2);
    QVERIFY(second->location(1) != held);
    QVERIFY(second->location(2) != second->location(1));
    QCOMPARE(second->location(2)->point(), QPointF(1, 2));
    // Deletes only the copies. The next line reads the first result's location, which must still
    // be alive.
    delete second;
    QCOMPARE(first->location(1)->point(), QPointF(1, 2));
}

QTEST_MAIN(TestResult)
#include "tst_result.moc"
