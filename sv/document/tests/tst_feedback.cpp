/*
 * Checks the points that Feedback derives from a Result, by playing survey cycles into it and
 * reading the elements that come out. Where Feedback is attached before the cycles, the points
 * appear as the cycles close; where it is attached afterwards, they are built from the stored
 * measurements by a selection or by regenerate(). The remaining tests look at slaGrade() alone, at
 * the order of the selection signals, and at what is left when the Result is deleted first.
 */
#include "feedback.h"
#include "metricconfig.h"
#include "qualitycolor.h"
#include "result.h"
#include "slagrade.h"
#include "station.h"

#include <QSignalSpy>
#include <QtTest>

// The live feedback: one graded point per cycle, its text and grade, and the selection
// of a network or an access point. Without SLAs a value v grades as v / 100.
class TestFeedback : public QObject
{
    Q_OBJECT

private slots:
    void slaGradeOfEqualThresholds_data();
    void slaGradeOfEqualThresholds();
    void cyclePoint_data();
    void cyclePoint();
    void scanOnlyClient();
    void selectedServiceSetShowsWeakestSignal();
    void generateCutsRunsByCycle();
    void sameSelectionDoesNothing();
    void removedResultStopsTheGenerator();
};

using Values = QList<QVariantList>; // client, metric, value (null: missing), BSSID

static Station *station(const QString &name)
{
    // Made without an owner; the tests hand each station straight to a Result.
    auto *s = new Station;
    s->setName(name, true);
    return s;
}

static void addCycle(Result &result, int cycle, const Values &values)
{
    // A cycle is opened, given its location and its measurements, and then closed, in that order.
    // The location (cycle, 2 * cycle) differs from cycle to cycle, so a point can be matched to
    // its own: cycle 2 lies at (2, 4).
    result.measureStart(cycle);
    result.addLocation(new Location(QPointF(cycle, 2 * cycle), nullptr));
    for (const QVariantList &v : values) {
        Measurement m;
        m.setCycle(cycle);
        m.setPrimaryClient(v.at(0).toString());
        m.setMetric(v.at(1).toString());
        // A null value becomes a quantity with a unit and no number, which counts as missing;
        // leaving the row out altogether is the other way to lose a value.
        m.setQuantity(v.at(2).isNull() ? Quantity(Quantity::BitsPerSecond)
                                       : Quantity(v.at(2).toDouble(), Quantity::BitsPerSecond));
        // The BSSID is an optional fourth entry, and reading it from a shorter list would be out
        // of range.
        if (v.size() > 3)
            m.setBssid(v.at(3).toString());
        result.addMeasurement(m);
    }
    result.measureEnd(cycle);
}

void TestFeedback::slaGradeOfEqualThresholds_data()
{
    QTest::addColumn<bool>("lowerIsBetter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("grade");
    QTest::newRow("higher is better, reached") << false << 5.0 << 1.0;
    QTest::newRow("higher is better, above") << false << 9.0 << 1.0;
    QTest::newRow("higher is better, below") << false << 4.0 << 0.0;
    QTest::newRow("lower is better, reached") << true << 5.0 << 1.0;
    QTest::newRow("lower is better, above") << true << 6.0 << 0.0;
}

void TestFeedback::slaGradeOfEqualThresholds()
{
    QFETCH(bool, lowerIsBetter);
    QFETCH(double, value);
    QFETCH(double, grade);
    // With both thresholds at 5 a ramp would divide by zero, so the grade is a step: 1 once the
    // value reaches 5, else 0. With 100 and 0, a value of 50 gives (50 - 0) / (100 - 0) = 0.5.
    QCOMPARE(slaGrade(Quantity(value, Quantity::None), MetricConfig(5, 5, lowerIsBetter)), grade);
    // The ramp itself where the thresholds differ.
    QCOMPARE(slaGrade(Quantity(50, Quantity::None), MetricConfig(100, 0, false)), 0.5);
}

void TestFeedback::cyclePoint_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<double>("quality");
    QTest::addColumn<QString>("text");
    const QString down = QStringLiteral("Downstream Data Goodput");
    const QString up = QStringLiteral("Upstream Data Goodput");
    // The lowest of the four decides: -10 / 100 = -0.1. A grade below zero is kept as it is and
    // makes the text say "not met".
    QTest::newRow("worst of three, not met")
        << Values{{"a", down, 120}, {"b", down, 40}, {"a", up, -10}, {"b", up, 60}} << -0.1
        << "One or more SLA values were not met";
    // The lowest is 40, so the grade is 0.4; being above zero it counts as met, though far from
    // the target.
    QTest::newRow("marginal counts as met")
        << Values{{"a", down, 120}, {"b", down, 40}, {"a", up, 130}, {"b", up, 60}} << 0.4 << "All SLA values were met";
    QTest::newRow("a value missing")
        << Values{{"a", down, 120}, {"b", down, QVariant()}, {"a", up, 130}, {"b", up, 60}} << 0.0
        << "One or more measurement values are missing";
    // Nothing is recorded for the downstream of "b", which cycle 1 did have. The gap weighs as
    // much as an empty value: the grade is 0, not the 0.6 of the lowest value left.
    QTest::newRow("a value absent")
        << Values{{"a", down, 120}, {"a", up, 130}, {"b", up, 60}} << 0.0
        << "One or more measurement values are missing";
    // Graded, a PHY Rate of -500 would give -5 and decide the point; since it is left out, the 70
    // of "b" does, giving 0.7.
    QTest::newRow("ungraded metrics left out")
        << Values{{"a", down, 90}, {"a", up, 80}, {"b", down, 70}, {"b", up, 95}, {"b", "PHY Rate", -500}}
        << 0.7 << "All SLA values were met";
}

// Cycle 1 holds every metric of both clients; cycle 2 holds the row's values.
void TestFeedback::cyclePoint()
{
    QFETCH(Values, values);
    QFETCH(double, quality);
    QFETCH(QString, text);
    Result result;
    result.addStation(station("a"));
    result.addStation(station("b"));
    Feedback feedback;
    // Attached before the first cycle, so the points are made live, one as each cycle closes.
    feedback.setResult(&result);
    addCycle(result, 1,
             {{"a", "Downstream Data Goodput", 100}, {"a", "Upstream Data Goodput", 100},
              {"b", "Downstream Data Goodput", 100}, {"b", "Upstream Data Goodput", 100}, {"b", "PHY Rate", 1}});
    addCycle(result, 2, values);
    QCOMPARE(feedback.elements().size(), 2);
    Element *element = feedback.elements().at(1);
    QCOMPARE(element->text(), text);
    // qFuzzyCompare() compares relative to the size of its arguments and is useless near 0, so
    // both sides are shifted by 1.
    QVERIFY(qFuzzyCompare(1 + element->quality(), 1 + quality));
    QCOMPARE(element->location().point(), QPointF(2, 4));
    QCOMPARE(element->color(1.0), qualityColor(quality, 1.0));
}

void TestFeedback::scanOnlyClient()
{
    Result result;
    result.addStation(station("a"));
    Feedback feedback;
    feedback.setResult(&result);
    addCycle(result, 1, {{"a", "Signal Strength", -60, "00:00:00:00:00:01"}, {"a", "Noise", -95}});
    // A goodput of 5 would grade as 0.05, yet the client still counts as scanning and the point of
    // cycle 2 gets the full grade too.
    addCycle(result, 2, {{"a", "Signal Strength", -70, "00:00:00:00:00:01"}, {"a", "Downstream Data Goodput", 5}});
    QCOMPARE(feedback.elements().size(), 2);
    for (Element *element : feedback.elements()) {
        QCOMPARE(element->text(), QStringLiteral("Scanning done"));
        QCOMPARE(element->quality(), 1.0);
    }
}

void TestFeedback::selectedServiceSetShowsWeakestSignal()
{
    Result result;
    result.addStation(station("a"));
    result.addStation(station("b"));
    for (const char *bssid : {"00:00:00:00:00:01", "00:00:00:00:00:02"}) {
        AccessPoint ap;
        // Two access points with one SSID form the service set "ward", so selecting it covers the
        // readings of both.
        ap.setBssid(bssid);
        ap.setSsid(QStringLiteral("ward"));
        result.addAccessPoint(ap);
    }
    addCycle(result, 1,
             {{"a", "Signal Strength", 60, "00:00:00:00:00:01"}, {"a", "Signal Strength", 30, "00:00:00:00:00:02"}});
    Feedback feedback;
    feedback.setResult(&result);
    QSignalSpy order(&feedback, &Feedback::selectionChanged);
    feedback.selectServiceSet(QStringLiteral("ward"));
    QCOMPARE(order.count(), 1);
    QCOMPARE(feedback.elements().size(), 1);
    Element *element = feedback.elements().first();
    // The weaker of the readings 60 and 30 decides: 30 / 100 = 0.3. Station "b" has no reading at
    // all, which does not turn the point into a missing one.
    QCOMPARE(element->quality(), 0.3);
    // The unit is bits per second because addCycle() gives it to every value, whatever the metric.
    QCOMPARE(element->text(), QStringLiteral("Signal Strength: ") + Quantity(30, Quantity::BitsPerSecond).toString());
}

void TestFeedback::generateCutsRunsByCycle()
{
    Result result;
    result.addStation(station("a"));
    result.addStation(station("b"));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        result.measureStart(cycle);
        result.addLocation(new Location(QPointF(cycle, cycle), nullptr));
    }
    // Runs of two, three and one measurements: a run ends where the cycle number changes, and the
    // last one ends with the list, so its single value must not be lost.
    for (int cycle : {1, 1, 2, 2, 2, 3}) {
        Measurement m;
        m.setCycle(cycle);
        m.setPrimaryClient(QStringLiteral("a"));
        m.setMetric(QStringLiteral("Downstream Data Goodput"));
        m.setQuantity(Quantity(10.0 * cycle, Quantity::BitsPerSecond));
        result.addMeasurement(m);
    }
    Feedback feedback;
    feedback.setResult(&result);
    QSignalSpy updated(&feedback, &Feedback::elementsUpdated);
    feedback.regenerate();
    // One signal for the whole rebuild, not one for each of the three points.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(feedback.elements().size(), 3);
    QCOMPARE(feedback.elements().at(2)->quality(), 0.3);
    // A range without an end runs from index 1 to the last element, which is two of three.
    QCOMPARE(feedback.elementsRange(1).size(), 2);
    QCOMPARE(feedback.elementsRange(1, 1).first(), feedback.elements().at(1));
}

void TestFeedback::sameSelectionDoesNothing()
{
    Result result;
    Feedback feedback;
    feedback.setResult(&result);
    // Selected before the slots are connected, so the signals of this first choice are not
    // recorded.
    feedback.selectServiceSet(QStringLiteral("ward"));
    QStringList seen;
    connect(&feedback, &Feedback::selectionChanged, this, [&] { seen << "selectionChanged"; });
    connect(&feedback, &Feedback::cleared, this, [&] { seen << "cleared"; });
    connect(&feedback, &Feedback::elementsUpdated, this, [&] { seen << "elementsUpdated"; });
    feedback.selectServiceSet(QStringLiteral("ward"));
    QVERIFY(seen.isEmpty());
    feedback.selectServiceSet(QStringLiteral("lab"));
    // The new selection is announced before the old points go and the new ones arrive, so a
    // listener that clears or redraws already knows what is selected.
    QCOMPARE(seen, (QStringList{"selectionChanged", "cleared", "elementsUpdated"}));
    QCOMPARE(feedback.selectedServiceSet(), QStringLiteral("lab"));
    feedback.selectAccessPoint(QStringLiteral("00:00:00:00:00:09"));
    // A selected access point replaces the service set; the two are not held together.
    QCOMPARE(feedback.selectedServiceSet(), QString());
}

void TestFeedback::removedResultStopsTheGenerator()
{
    // On the heap, so that it can be destroyed before the Feedback that points to it.
    auto *result = new Result;
    result->addStation(station("a"));
    Feedback feedback;
    feedback.setResult(result);
    addCycle(*result, 1, {{"a", "Downstream Data Goodput", 50}});
    delete result;
    QVERIFY(!feedback.result());
    QVERIFY(feedback.locations().isEmpty());
    // The points outlive the Result they came from. They go at the next regenerate(), which finds
    // no data and leaves the list empty.
    QCOMPARE(feedback.elements().size(), 1);
    feedback.regenerate();
    QCOMPARE(feedback.elements().size(), 0);
}

QTEST_GUILESS_MAIN(TestFeedback)
#include "tst_feedback.moc"
