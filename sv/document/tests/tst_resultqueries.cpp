/*
 * These tests put questions to a Result by client, access point, cycle and metric, and check both
 * the hits and what comes back when nothing matches. QtTest calls init() before and cleanup()
 * after every test function and every data row, so each starts from the same stations, access
 * points, measurements and default SLAs. Tests can therefore add records or remove SLAs without
 * affecting one another. Where limits are looked up, most expectations are read from the config
 * itself, so that the choice of SLA is tested and not its numbers.
 */
#include "area.h"
#include "config.h"
#include "metricconfig.h"
#include "result.h"
#include "signalsla.h"
#include "station.h"
#include "trafficsla.h"

#include <QtTest>

namespace {

Station *station(const QString &label, const QString &profile, const QString &ssid)
{
    auto *s = new Station;
    s->setName(label, true);
    s->setProfile(profile);
    s->setSsid(ssid);
    return s;
}

// The two BSSID arguments fill separate fields: bssid is what clientMeasurements() selects by,
// used is what filterByUsedBssid() and usedBssidAt() look at. Left out, they stay empty, which is
// a case of its own in measurementsByBssid().
Measurement measurement(int cycle, const QString &client, const QString &metric, double value,
                        const QString &bssid = QString(), const QString &used = QString())
{
    Measurement m;
    m.setCycle(cycle);
    m.setPrimaryClient(client);
    m.setMetric(metric);
    m.setQuantity(Quantity(value, Quantity::None));
    m.setBssid(bssid);
    m.setUsedBssid(used);
    return m;
}

AccessPoint record(const QString &ssid, const QString &bssid, quint32 channel)
{
    AccessPoint ap;
    ap.setSsid(ssid);
    ap.setBssid(bssid);
    ap.setChannel(channel);
    return ap;
}

} // namespace

// What the heat maps, the report and the export read of an assessment.
class TestResultQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unknownClient();
    void clientsAreWholeNames();
    void measurementsByBssid();
    void filterByUsedBssid();
    void usedBssidOfACycle_data();
    void usedBssidOfACycle();
    void bssidsOfServiceSetUseTheLatestRecord();
    void metricConfig_data();
    void metricConfig();
    void voiceFallsBackToLoopbackUpstream();
    void noiseWithoutSignalSla();
    void ecosystemQueries();
    void locationOfCycle();

private:
    // Made in init() and deleted in cleanup(), so pointers obtained from it, such as measurements
    // or SLAs, must not be kept beyond one test row.
    Result *m_result = nullptr;
};

void TestResultQueries::init()
{
    m_result = new Result;
    m_result->config()->createDefaultSlas();
    m_result->config()->createDefaultEcosystems();
    // The profiles differ on purpose: hostType() returns them, and the choice of a traffic SLA
    // depends on it.
    m_result->addStation(station(QStringLiteral("laptop"), QStringLiteral("Laptop"), QStringLiteral("Ward")));
    m_result->addStation(station(QStringLiteral("monitor"), QStringLiteral("Patient Monitor"), QStringLiteral("Ward")));
    m_result->addAccessPoint(record(QStringLiteral("Ward"), QStringLiteral("b1"), 1));
    m_result->addAccessPoint(record(QStringLiteral("Ward"), QStringLiteral("b2"), 6));
    // Three Signal Strength values share client and cycle and differ only in their BSSID: b1, b2
    // and none. Both Noise values are about b1, but were taken while b1 and then b2 was in use, so
    // a query that mixes up the two fields gives a different count.
    m_result->addMeasurements({measurement(1, QStringLiteral("laptop"), QStringLiteral("Signal Strength"), -50, QStringLiteral("b1")),
                               measurement(1, QStringLiteral("laptop"), QStringLiteral("Signal Strength"), -60, QStringLiteral("b2")),
                               measurement(1, QStringLiteral("laptop"), QStringLiteral("Signal Strength"), -55),
                               measurement(1, QStringLiteral("laptop"), QStringLiteral("Noise"), 10, QStringLiteral("b1"), QStringLiteral("b1")),
                               measurement(2, QStringLiteral("laptop"), QStringLiteral("Noise"), 12, QStringLiteral("b1"), QStringLiteral("b2"))});
}

void TestResultQueries::cleanup()
{
    delete m_result;
}

void TestResultQueries::unknownClient()
{
    const QString nobody = QStringLiteral("nobody");
    // An unknown client still gets a host type, "Laptop", while the list queries below come back
    // empty. A caller cannot tell from hostType() whether the client exists.
    QCOMPARE(m_result->hostType(nobody), QStringLiteral("Laptop"));
    QVERIFY(m_result->serviceSet(nobody).isEmpty());
    QVERIFY(m_result->metrics(nobody).isEmpty());
    QVERIFY(m_result->clientMeasurements(nobody, QStringLiteral("Signal Strength"), QString()).isEmpty());
    QVERIFY(m_result->bssidsOfServiceSet(nobody, QStringLiteral("Ward")).isEmpty());
    // Target 100 with minimum 0 is also what metricConfig() gives once the SLA it needs has been
    // removed, as later tests show.
    const MetricConfig config = m_result->metricConfig(nobody, QStringLiteral("Upstream Data Goodput"));
    QCOMPARE(config.target(), 100.0);
    QCOMPARE(config.minimum(), 0.0);
}

// A client's name is found only as a whole: "lap" is no client although "laptop" is.
void TestResultQueries::clientsAreWholeNames()
{
    QVERIFY(m_result->metrics(QStringLiteral("lap")).isEmpty());
    QCOMPARE(m_result->hostType(QStringLiteral("monitor")), QStringLiteral("Patient Monitor"));
    // One trailing space makes the name unknown, so the fallback "Laptop" appears. The monitor is
    // used here because the laptop's own profile equals the fallback and would hide a loose match.
    QCOMPARE(m_result->hostType(QStringLiteral("monitor ")), QStringLiteral("Laptop"));
    QCOMPARE(m_result->serviceSet(QStringLiteral("laptop")), QStringLiteral("Ward"));
}

void TestResultQueries::measurementsByBssid()
{
    // An empty BSSID is not a wildcard: it selects only the value recorded without one, -55, and
    // not all three.
    const MeasurementList plain = m_result->clientMeasurements(QStringLiteral("laptop"), QStringLiteral("Signal Strength"), QString());
    QCOMPARE(plain.size(), 1);
    QCOMPARE(plain.first()->value(), -55.0);
    const MeasurementList b2 = m_result->clientMeasurements(QStringLiteral("laptop"), QStringLiteral("Signal Strength"), QStringLiteral("b2"));
    QCOMPARE(b2.size(), 1);
    QCOMPARE(b2.first()->value(), -60.0);
    // The names are not distinct: the laptop's five measurements give three entries, with Signal
    // Strength listed twice. A caller that needs each name once has to remove the repeats.
    QCOMPARE(m_result->metrics(QStringLiteral("laptop")),
             (QStringList{QStringLiteral("Signal Strength"), QStringLiteral("Signal Strength"), QStringLiteral("Noise")}));
}

void TestResultQueries::filterByUsedBssid()
{
    // Both Noise values match, since the selection goes by the BSSID they describe and not by the
    // one in use. The filter then narrows this list to cycle 2, the only one taken while on b2.
    const MeasurementList noise = m_result->clientMeasurements(QStringLiteral("laptop"), QStringLiteral("Noise"), QStringLiteral("b1"));
    QCOMPARE(noise.size(), 2);
    const MeasurementList onB2 = Result::filterByUsedBssid(noise, QStringLiteral("b2"));
    QCOMPARE(onB2.size(), 1);
    QCOMPARE(onB2.first()->cycle(), 2);
}

void TestResultQueries::usedBssidOfACycle_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QString>("used"); // empty: no record
    QTest::newRow("first cycle") << "laptop" << 1 << "b1";
    // The fixture's Noise value of cycle 2 carries b2 as its used BSSID, yet nothing is expected:
    // only the "Used Bssid" metric counts, and b1 of cycle 1 is not carried forward either.
    QTest::newRow("cycle without a record") << "laptop" << 2 << "";
    QTest::newRow("after roaming") << "laptop" << 3 << "b2";
    QTest::newRow("past the last cycle") << "laptop" << 4 << "";
    // Cycles count from 1, so 0 finds nothing, just like a number past the end.
    QTest::newRow("cycle 0") << "laptop" << 0 << "";
    // The laptop has a record in cycle 1 too, but with b1, so b2 shows that the client is part of
    // the lookup.
    QTest::newRow("another client's") << "monitor" << 1 << "b2";
    QTest::newRow("no client") << "nobody" << 1 << "";
}

void TestResultQueries::usedBssidOfACycle()
{
    QFETCH(QString, client);
    QFETCH(int, cycle);
    QFETCH(QString, used);
    const QString metric = QStringLiteral("Used Bssid");
    m_result->addMeasurements({measurement(1, QStringLiteral("laptop"), metric, 1, QString(), QStringLiteral("b1")),
                               measurement(3, QStringLiteral("laptop"), metric, 1, QString(), QStringLiteral("b2")),
                               measurement(1, QStringLiteral("monitor"), metric, 1, QString(), QStringLiteral("b2"))});
    const Measurement *record = m_result->usedBssidAt(client, cycle);
    // A missing record is a null pointer. It is turned into a null QString, which compares equal
    // to the empty text in the rows.
    QCOMPARE(record ? record->usedBssid() : QString(), used);
    // The laptop's and the monitor's records share BSSIDs across cycles, so the right BSSID alone
    // would not prove that the right cycle was read.
    if (record)
        QCOMPARE(record->cycle(), cycle);
}

void TestResultQueries::bssidsOfServiceSetUseTheLatestRecord()
{
    QCOMPARE(m_result->bssidsOfServiceSet(QStringLiteral("laptop"), QStringLiteral("Ward")),
             (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    // The newer record moves b2 to another SSID. Its earlier "Ward" record no longer counts, so b2
    // drops out of that service set.
    m_result->addAccessPoint(record(QStringLiteral("Guest"), QStringLiteral("b2"), 6));
    QCOMPARE(m_result->bssidsOfServiceSet(QStringLiteral("laptop"), QStringLiteral("Ward")), QStringList{QStringLiteral("b1")});
    // SSIDs are compared with regard to case.
    QVERIFY(m_result->bssidsOfServiceSet(QStringLiteral("laptop"), QStringLiteral("ward")).isEmpty());
}

void TestResultQueries::metricConfig_data()
{
    // Protocol, direction and application name the traffic SLA that the client and metric are
    // expected to lead to.
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("metric");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("application");
    QTest::newRow("laptop web upload: HTTP") << "laptop" << "Upstream Data Goodput" << "HTTP" << "Upstream" << "Data";
    QTest::newRow("laptop speed test: TCP") << "laptop" << "Upstream TCP Speed Test Goodput" << "TCP" << "Upstream" << "Data";
    // The same metric is judged by HTTP for the laptop in the first row and by TCP here: the host
    // type decides, not the metric name alone.
    QTest::newRow("monitor goodput: TCP") << "monitor" << "Upstream Data Goodput" << "TCP" << "Upstream" << "Data";
    QTest::newRow("monitor speed test: TCP") << "monitor" << "Downstream TCP Speed Test Goodput" << "TCP" << "Downstream" << "Data";
    QTest::newRow("forwarding rate: UDP") << "laptop" << "Downstream Data Forwarding Rate" << "UDP" << "Downstream" << "Data";
    // The metric name holds no direction, so this row fixes that video is looked up as downstream.
    QTest::newRow("video: RTP") << "laptop" << "Video Delay Factor" << "RTP" << "Downstream" << "Video";
    QTest::newRow("voice: loopback downstream") << "laptop" << "Downstream Voice MOS" << "UDP" << "LoopbackDownstream" << "Voice";
}

void TestResultQueries::metricConfig()
{
    QFETCH(QString, client);
    QFETCH(QString, metric);
    QFETCH(QString, protocol);
    QFETCH(QString, direction);
    QFETCH(QString, application);
    // The expected limits are read from the SLA named by the row, so changed defaults do not break
    // the test. Only the choice of SLA matters.
    const TrafficSla *sla = m_result->config()->trafficSla(m_result->hostType(client), protocol, direction, application);
    // Stops the row before the null pointer would be used, if the defaults hold no such SLA.
    QVERIFY(sla);
    const MetricConfig expected = sla->metricConfig(metric);
    const MetricConfig config = m_result->metricConfig(client, metric);
    QCOMPARE(config.target(), expected.target());
    QCOMPARE(config.minimum(), expected.minimum());
    QCOMPARE(config.lowerIsBetter(), expected.lowerIsBetter());

    // Signal Strength has the same limits in every row, whichever client is asked for. Here the
    // numbers are literal, so a change to these defaults does show.
    const MetricConfig rf = m_result->metricConfig(client, QStringLiteral("Signal Strength"));
    QCOMPARE(rf.target(), -45.0);
    QCOMPARE(rf.minimum(), -65.0);
}

void TestResultQueries::voiceFallsBackToLoopbackUpstream()
{
    Config *config = m_result->config();
    TrafficSla *downstream = config->trafficSla(QStringLiteral("Laptop"), QStringLiteral("UDP"), QStringLiteral("LoopbackDownstream"), QStringLiteral("Voice"));
    QVERIFY(downstream);
    // The upstream SLA is made from the downstream one, so this has to happen before that is
    // removed.
    TrafficSla *upstream = config->createTrafficSla(downstream);
    upstream->setDirection(QStringLiteral("LoopbackUpstream"));
    // The value 3.9 marks this SLA, so the comparison after the removal shows that the limits came
    // from it.
    upstream->setTargetMos(QStringLiteral("3.9"));
    config->removeTrafficSla(downstream);
    QCOMPARE(m_result->metricConfig(QStringLiteral("laptop"), QStringLiteral("Downstream Voice MOS")).target(), 3.9);
    // With neither loopback direction left, the target goes back to the general 100.
    config->removeTrafficSla(upstream);
    QCOMPARE(m_result->metricConfig(QStringLiteral("laptop"), QStringLiteral("Downstream Voice MOS")).target(), 100.0);
}

void TestResultQueries::noiseWithoutSignalSla()
{
    QCOMPARE(m_result->metricConfig(QStringLiteral("laptop"), QStringLiteral("Noise")).target(), 25.0);
    // A config may have no signal SLA at all. Noise then falls from its target of 25 to the
    // general limits of 100 and 0 instead of failing.
    m_result->config()->setSignalSla(nullptr);
    const MetricConfig config = m_result->metricConfig(QStringLiteral("laptop"), QStringLiteral("Noise"));
    QCOMPARE(config.target(), 100.0);
    QCOMPARE(config.minimum(), 0.0);
}

void TestResultQueries::ecosystemQueries()
{
    // Ecosystem values belong to no client, so the name stays empty. They are told apart by their
    // tags.
    Measurement count = measurement(1, QString(), QStringLiteral("Ecosystem Connected Client Count"), 4);
    count.setTag(QStringLiteral("grouping"), QStringLiteral("Laptop_1"));
    count.setTag(QStringLiteral("ecosystem device"), QStringLiteral("dev"));
    Measurement other = count;
    other.setTag(QStringLiteral("grouping"), QStringLiteral("Smartphone_1"));
    m_result->addMeasurements({count, other});
    const QString metric = QStringLiteral("Ecosystem Connected Client Count");
    // No tags means no restriction, so both values match. With a tag given, further tags on a
    // measurement, such as "ecosystem device", do not prevent a match.
    QCOMPARE(m_result->ecosystemMeasurements(metric, {}).size(), 2);
    QCOMPARE(m_result->ecosystemMeasurements(metric, {{QStringLiteral("grouping"), QStringLiteral("Laptop_1")}}).size(), 1);
    // Tag values match only as a whole: "Laptop" does not find "Laptop_1".
    QCOMPARE(m_result->ecosystemMeasurements(metric, {{QStringLiteral("grouping"), QStringLiteral("Laptop")}}).size(), 0);
    const Measurement::Tags tags{{QStringLiteral("grouping"), QStringLiteral("Laptop_1")}};
    // The metric decides where the limits come from: the client count takes those of its group,
    // chosen by the tags, and the rate takes those for rates. Ecosystem Traffic ends up with the
    // general target of 100.
    QCOMPARE(m_result->ecosystemMetricConfig(metric, tags).target(),
             m_result->config()->ecosystemGroupMetricConfig(tags).target());
    QCOMPARE(m_result->ecosystemMetricConfig(QStringLiteral("Ecosystem Upstream Tx Rate"), {}).target(),
             m_result->config()->ecosystemRateMetricConfig(QStringLiteral("Ecosystem Upstream Tx Rate")).target());
    QCOMPARE(m_result->ecosystemMetricConfig(QStringLiteral("Ecosystem Traffic"), {}).target(), 100.0);
}

void TestResultQueries::locationOfCycle()
{
    m_result->addLocation(new Location(QPointF(5, 6), nullptr));
    // The number is a cycle counted from 1, so the single location belongs to cycle 1. Cycle 2 has
    // a Noise value in the fixture, but no location of its own, and gives null.
    QVERIFY(!m_result->location(0));
    QCOMPARE(m_result->location(1)->point(), QPointF(5, 6));
    QVERIFY(!m_result->location(2));
}

QTEST_MAIN(TestResultQueries)
#include "tst_resultqueries.moc"
