/*
 * Each test builds source assessments with walk(), merges them through Area::mergeResults and
 * compares the merged cycles, records and name with what went in. A measurement's value tells
 * which source and which cycle it came from, so its place after the merge can be checked against
 * its origin. Every test creates its own Site and areas, so no state passes from one test or data
 * row to the next.
 */
#include "area.h"
#include "config.h"
#include "result.h"
#include "site.h"
#include "station.h"

#include <QRegularExpression>
#include <QtTest>

// Merging assessments of one area into a new one: cycles rebuilt from the points
// walked, copies of every record, the sources left alone.
class TestResultMerge : public QObject
{
    Q_OBJECT

private slots:
    void cyclesFromPoints_data();
    void cyclesFromPoints();
    void otherAreaIgnored();
    void accessPointHistoryAcrossSources_data();
    void accessPointHistoryAcrossSources();
    void nameConfigAndSourcesKept();
};

using Points = QList<QPointF>;
// QTest data columns hold only types known to Qt's meta-type system, and Points serves as a column
// type below.
Q_DECLARE_METATYPE(Points)

static Station *station(const QString &label, const QString &ssid)
{
    auto *s = new Station;
    s->setName(label, true);
    s->setSsid(ssid);
    return s;
}

// One cycle per point, each with two measurements; the value is 100 × source + cycle.
static Result *walk(Area *area, int source, const Points &points, const QString &client)
{
    // The hundreds of a value give the source and the rest the cycle: source 2 at its third point
    // gives 203. This stays unambiguous as long as a walk has fewer than 100 points.
    Result *result = area->createResult();
    result->addStation(station(client, QStringLiteral("Ward")));
    // Cycles count from 1 but the list from 0, hence cycle - 1 below. An empty list runs no cycle
    // and leaves a result that has only its station.
    for (int cycle = 1; cycle <= points.size(); ++cycle) {
        result->measureStart(cycle);
        result->addLocation(new Location(points.at(cycle - 1), nullptr));
        for (const QString &metric : {QStringLiteral("Signal Strength"), QStringLiteral("Downstream Data Goodput")}) {
            Measurement m;
            m.setCycle(cycle);
            m.setMetric(metric);
            m.setPrimaryClient(client);
            m.setQuantity(Quantity(100 * source + cycle, Quantity::BitsPerSecond));
            result->addMeasurement(m);
        }
        result->measureEnd(cycle);
    }
    return result;
}

void TestResultMerge::cyclesFromPoints_data()
{
    QTest::addColumn<Points>("a");
    QTest::addColumn<Points>("b");
    QTest::addColumn<QList<int>>("valuesPerCycle"); // the value of each merged cycle's first measurement
    QTest::addColumn<QList<int>>("countPerCycle");

    const Points three{{1, 1}, {2, 2}, {3, 3}};
    QTest::newRow("3 + 2 cycles") << three << Points{{4, 4}, {5, 5}} << QList<int>{101, 102, 103, 201, 202}
                                  << QList<int>{2, 2, 2, 2, 2};
    // A ends at (3, 3) and B begins there, yet 103 and 201 stay in separate cycles: equal points
    // are joined only within one source, not across the seam.
    QTest::newRow("B starts at A's last point") << three << Points{{3, 3}, {5, 5}}
                                                << QList<int>{101, 102, 103, 201, 202} << QList<int>{2, 2, 2, 2, 2};
    // Cycles 101 and 102 share (1, 1) and fold into merged cycle 1 with 2 + 2 measurements, the
    // first being 101. The later cycles move up to close the gap, so 103 is found in cycle 2 and
    // 201 in cycle 3.
    QTest::newRow("equal consecutive points become one cycle")
        << Points{{1, 1}, {1, 1}, {3, 3}} << Points{{0, 0}} << QList<int>{101, 103, 201} << QList<int>{4, 2, 2};
    // The two x values are distinct doubles, but differ by only one part in 10^13, so they count
    // as one point.
    QTest::newRow("equal within the tolerance") << Points{{1e6, 2}, {1e6 + 1e-7, 2}} << Points{}
                                                << QList<int>{101} << QList<int>{4};
    // A tolerance relative to the values leaves no room beside zero, so even 1e-300 is another
    // point and 102 keeps its own cycle.
    QTest::newRow("zero equals only zero") << Points{{0, 0}, {1e-300, 0}} << Points{} << QList<int>{101, 102}
                                           << QList<int>{2, 2};
}

void TestResultMerge::cyclesFromPoints()
{
    QFETCH(Points, a);
    QFETCH(Points, b);
    QFETCH(QList<int>, valuesPerCycle);
    QFETCH(QList<int>, countPerCycle);

    Site site;
    Area *area = site.createArea();
    Result *first = walk(area, 1, a, QStringLiteral("laptop"));
    Result *second = walk(area, 2, b, QStringLiteral("phone"));
    // The order of the list matters: the cycles of the first source come before those of the
    // second.
    Result *merged = area->mergeResults({first, second});

    QCOMPARE(merged->parent(), area);
    QVERIFY(area->results().contains(merged));
    QCOMPARE(merged->cycleCount(), valuesPerCycle.size());
    QCOMPARE(merged->locations().size(), valuesPerCycle.size());
    QList<int> firstValues;
    QList<int> counts;
    for (int cycle = 1; cycle <= merged->cycleCount(); ++cycle) {
        int count = 0;
        for (Measurement *m : merged->measurements()) {
            if (m->cycle() != cycle)
                continue;
            // The first match in list order supplies the value, the later ones only raise the
            // count.
            if (count++ == 0)
                firstValues << int(m->value());
            // A measurement's own location has to agree with the one its merged cycle number leads
            // to, which fails if cycles are renumbered without their locations.
            QCOMPARE(m->location().point(), merged->location(cycle)->point());
        }
        counts << count;
    }
    QCOMPARE(firstValues, valuesPerCycle);
    QCOMPARE(counts, countPerCycle);
    // Folding cycles must not drop measurements: 3 + 1 points with one equal pair still give 8,
    // spread as 4, 2 and 2.
    QCOMPARE(merged->measurements().size(), 2 * (a.size() + b.size()));
}

void TestResultMerge::otherAreaIgnored()
{
    Site site;
    Area *area = site.createArea();
    Area *other = site.createArea();
    Result *mine = walk(area, 1, {{1, 1}, {2, 2}}, QStringLiteral("laptop"));
    Result *foreign = walk(other, 2, {{7, 7}}, QStringLiteral("phone"));
    foreign->addEcosystemGroup(QStringLiteral("group-x"));
    AccessPoint ap;
    ap.setBssid(QStringLiteral("00:00:0f:00:00:01"));
    ap.setSsid(QStringLiteral("foreign"));
    foreign->addAccessPoint(ap);

    // The foreign result comes first, so a merge that took its setup from the first entry
    // unchecked would show here. Its one cycle would also raise the count from 2 to 3.
    Result *merged = area->mergeResults({foreign, mine});
    QCOMPARE(merged->cycleCount(), 2);
    QCOMPARE(merged->clients(), QStringList{QStringLiteral("laptop")});
    QVERIFY(!merged->accessPoint(QStringLiteral("00:00:0f:00:00:01")));
    QVERIFY(!merged->ecosystemGroups().contains(QStringLiteral("group-x")));
    QVERIFY(!other->results().contains(merged));
}

void TestResultMerge::accessPointHistoryAcrossSources_data()
{
    QTest::addColumn<int>("secondChannel");
    QTest::addColumn<int>("history");
    QTest::newRow("identical records held once") << 6 << 1;
    QTest::newRow("another channel held twice") << 11 << 2;
}

void TestResultMerge::accessPointHistoryAcrossSources()
{
    QFETCH(int, secondChannel);
    QFETCH(int, history);
    Site site;
    Area *area = site.createArea();
    Result *a = walk(area, 1, {{1, 1}}, QStringLiteral("laptop"));
    Result *b = walk(area, 2, {{2, 2}}, QStringLiteral("laptop"));
    AccessPoint ap;
    ap.setBssid(QStringLiteral("00:00:0a:00:00:01"));
    ap.setSsid(QStringLiteral("ssid-a"));
    ap.setChannel(6);
    a->addAccessPoint(ap);
    // The same record is reused with only its channel changed, so with 6 the second source holds
    // nothing new and with 11 it differs in that one field.
    ap.setChannel(quint32(secondChannel));
    b->addAccessPoint(ap);

    Result *merged = area->mergeResults({a, b});
    QCOMPARE(merged->accessPointHistory(QStringLiteral("00:00:0a:00:00:01")).size(), history);
    // The record of the later source is the current one: with 11 the history has both, and
    // accessPoint() gives 11.
    QCOMPARE(int(merged->accessPoint(QStringLiteral("00:00:0a:00:00:01"))->channel()), secondChannel);
}

void TestResultMerge::nameConfigAndSourcesKept()
{
    Site site;
    Area *area = site.createArea();
    Result *a = walk(area, 1, {{1, 1}, {2, 2}, {3, 3}}, QStringLiteral("laptop"));
    Result *b = walk(area, 2, {{4, 4}, {5, 5}}, QStringLiteral("phone"));
    a->addEcosystemDevice(QStringLiteral("eco-1"));
    b->addEcosystemDevice(QStringLiteral("eco-1"));
    // The second of slack keeps the comparison below true even if the merged time carries no
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    Result *merged = area->mergeResults({a, b});
    // The pattern pins the shape of the name by itself. The comparison after it uses
    // Result::timeFormat on the expected side, so it would not notice a change to that format.
    QVERIFY(QRegularExpression(QStringLiteral("^Merge \\w{3} \\w{3} \\d{1,2} \\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                .match(merged->name())
                .hasMatch());
    QCOMPARE(merged->name(), QStringLiteral("Merge ") + merged->time().toString(Result::timeFormat));
    QVERIFY(merged->time() >= before);
    // These are pointers: the merged result has a config object of its own, not the one of its
    // first source.
    QVERIFY(merged->config() != a->config());
    QCOMPARE(merged->ecosystemDevices().count(QStringLiteral("eco-1")), 1);
    QCOMPARE(merged->clients(), (QStringList{QStringLiteral("laptop"), QStringLiteral("phone")}));
    // The sources keep their own numbering: b's first measurement is still in cycle 1, although
    // its copy belongs to merged cycle 4. Three points with two metrics make a's 6 measurements.
    QCOMPARE(a->cycleCount(), 3);
    QCOMPARE(b->cycleCount(), 2);
    QCOMPARE(a->measurements().size(), 6);
    QCOMPARE(b->measurements().first()->cycle(), 1);
}

QTEST_GUILESS_MAIN(TestResultMerge)
#include "tst_resultmerge.moc"
