/*
 * Checks the simulated data that SV_MOCK selects: what it loads into a result and which values it
 * sends in each cycle. A test builds the data through createMockData(), or fills an empty MockData
 * by hand, plays cycles with run() and picks single measurements with find(). SV_MOCK belongs to
 * the whole process, so it is set before the data is built and cleared after each test.
 */
#include "mockdata.h"
#include "surveyplan.h"

#include "document/result.h"
#include "document/station.h"
#include "engine/surveyor.h"

#include <QtTest>

// The simulated survey data: its stations, access points and the values of each cycle.
class TestMockData : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("SV_MOCK"); }
    void loadedSets_data();
    void loadedSets();
    void signalCycles();
    void nullClientsAlternate();
    void goodputMissingInItsThirteenthCycle();
    void addQOutsideTheEntries();
    void entryWithoutValuesSentUnchanged();
    void unsetMeansNoMock();
    void mockReplacesThePlan();

private:
    // Runs cycles 1..n and gives each cycle's measurements.
    static QList<MeasurementValues> run(MockData &mock, int cycles);
    static const Measurement *find(const MeasurementValues &values, const QString &client, const QString &bssid,
                                   const QString &metric = QStringLiteral("Signal Strength"));
};

// Cycles count from 1 but the returned list from 0, so cycle 13 is found at index 12. Each cycle
// is reset, numbered and then executed, and its state is read straight after execute(), which
// means the data must be sent before that call returns.
QList<MeasurementValues> TestMockData::run(MockData &mock, int cycles)
{
    QList<MeasurementValues> all;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        MeasurementValues values;
        // Connected anew for each cycle, because the lambda refers to that cycle's own list and
        // must be gone before the list is.
        auto connection = connect(&mock, &MockData::addMeasurement, [&](const Measurement &m) { values << m; });
        mock.reset();
        mock.setIndex(cycle);
        mock.execute();
        disconnect(connection);
        if (mock.state() != Command::Complete)
            qWarning("cycle %d did not complete", cycle);
        all << values;
    }
    return all;
}

// Gives the first match as a pointer into the list, valid only while that list lives unchanged.
// Null means that the cycle sent nothing for this client, access point and metric, which the tests
// use to prove gaps.
const Measurement *TestMockData::find(const MeasurementValues &values, const QString &client, const QString &bssid,
                                      const QString &metric)
{
    for (const Measurement &m : values)
        if (m.primaryClient() == client && m.bssid() == bssid && m.metric() == metric)
            return &m;
    return nullptr;
}

void TestMockData::loadedSets_data()
{
    QTest::addColumn<QString>("sets");
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("accessPoints");
    QTest::addColumn<int>("signalEntries");
    QTest::addColumn<int>("goodputEntries");
    QTest::newRow("data") << "data" << 2 << 6 << 7 << 3;
    QTest::newRow("null") << "null" << 5 << 8 << 10 << 0;
    // Both sets together are not the sum of their rows: stations stay at 5 instead of 7 and signal
    // entries at 10 instead of 17, while goodput entries rise to 5, more than either set has
    // alone.
    QTest::newRow("data,null") << "data,null" << 5 << 8 << 10 << 5;
    // Set names must match exactly, so the capital letter and the blank leave both words unknown.
    // What remains are the stations, access points and signal entries of the "data" row, without
    // its goodput.
    QTest::newRow("unknown word") << "Data, null" << 2 << 6 << 7 << 0;
}

void TestMockData::loadedSets()
{
    QFETCH(QString, sets);
    qputenv("SV_MOCK", sets.toUtf8());
    Result result;
    std::unique_ptr<MockData> mock(createMockData(&result));
    // Even an unknown word gives simulated data; only an unset or empty variable gives none.
    QVERIFY(mock);
    QCOMPARE(mock->objectName(), QStringLiteral("mockData"));
    QTEST(result.stations().size(), "stations");
    QTEST(result.accessPoints().size(), "accessPoints");
    int signal = 0;
    int goodput = 0;
    for (const MockData::Entry &entry : mock->entries()) {
        // The comparison adds 1 for a match and 0 otherwise.
        signal += entry.measurement.metric() == QLatin1String("Signal Strength");
        goodput += entry.measurement.metric() == QLatin1String("Goodput");
    }
    QTEST(signal, "signalEntries");
    QTEST(goodput, "goodputEntries");
    // These stations and access points are expected in every row, whatever the sets.
    QCOMPARE(result.station(QStringLiteral("client-a"))->ssid(), QStringLiteral("ssid-b"));
    QCOMPARE(result.station(QStringLiteral("client-a"))->profile(), QStringLiteral("Laptop"));
    QCOMPARE(result.accessPoint(QStringLiteral("00:00:0b:00:00:01"))->channel(), 11u);
}

void TestMockData::signalCycles()
{
    qputenv("SV_MOCK", "data");
    std::unique_ptr<MockData> mock(createMockData(nullptr));
    // Enough cycles to see the sequence repeat: the signal climbs by 10 a cycle from -100 in cycle
    // 1 to 0 in cycle 11, is absent in cycle 21 and starts again at -100 in cycle 22.
    const QList<MeasurementValues> cycles = run(*mock, 22);
    const QString a = QStringLiteral("client-a");
    QCOMPARE(find(cycles[0], a, "00:00:0a:00:00:01")->value(), -100.0);
    QCOMPARE(find(cycles[0], a, "00:00:0a:00:00:01")->units(), Quantity::RSSI);
    QCOMPARE(find(cycles[0], a, "00:00:0a:00:00:01")->cycle(), 1);
    // The second access point already starts at -70, three steps of 10 further on.
    QCOMPARE(find(cycles[0], a, "00:00:0a:00:00:02")->value(), -70.0);
    QCOMPARE(find(cycles[1], a, "00:00:0a:00:00:01")->value(), -90.0);
    QCOMPARE(find(cycles[10], a, "00:00:0a:00:00:01")->value(), 0.0);
    QVERIFY(!find(cycles[20], a, "00:00:0a:00:00:01"));
    QCOMPARE(find(cycles[21], a, "00:00:0a:00:00:01")->value(), -100.0);
    // The values repeat, but the cycle number stored in the measurement keeps counting.
    QCOMPARE(find(cycles[21], a, "00:00:0a:00:00:01")->cycle(), 22);
    // The 7 signal and 3 goodput entries of this set each send one measurement in the first cycle.
    QCOMPARE(cycles[0].size(), 10);
}

// Two clients take turns at one access point: client-d is heard in cycle 1 and client-c in cycle
// 2. The client-e entry is silent in cycle 1 and heard in cycle 2, so a gap must leave no
// measurement at all.
void TestMockData::nullClientsAlternate()
{
    qputenv("SV_MOCK", "null");
    std::unique_ptr<MockData> mock(createMockData(nullptr));
    const QList<MeasurementValues> cycles = run(*mock, 2);
    const QString d = QStringLiteral("00:00:0d:00:00:01");
    const QString e = QStringLiteral("00:00:0e:00:00:01");
    QCOMPARE(find(cycles[0], "client-d", d)->value(), -60.0);
    QVERIFY(!find(cycles[0], "client-c", d));
    QVERIFY(!find(cycles[0], "client-e", e));
    QVERIFY(!find(cycles[1], "client-d", d));
    QCOMPARE(find(cycles[1], "client-c", d)->value(), -60.0);
    QCOMPARE(find(cycles[1], "client-e", e)->value(), -60.0);
}

void TestMockData::goodputMissingInItsThirteenthCycle()
{
    qputenv("SV_MOCK", "data");
    std::unique_ptr<MockData> mock(createMockData(nullptr));
    const QList<MeasurementValues> cycles = run(*mock, 14);
    const QString goodput = QStringLiteral("Goodput");
    QCOMPARE(find(cycles[0], "client-a", QString(), goodput)->value(), 2000000.0);
    // Goodput falls by 83333 a cycle, so the twelfth value is 2000000 - 916663 = 1083337.
    QCOMPARE(find(cycles[11], "client-a", QString(), goodput)->value(), 2000000.0 - 11 * 83333);
    // Unlike a signal gap, a goodput gap is still sent, as a measurement marked missing that keeps
    // its units.
    QVERIFY(find(cycles[12], "client-a", QString(), goodput)->isMissing());
    QCOMPARE(find(cycles[12], "client-a", QString(), goodput)->units(), Quantity::BitsPerSecond);
    QCOMPARE(find(cycles[13], "client-a", QString(), goodput)->value(), 1000000.0);
    // Shift 3: the fourth value first.
    QCOMPARE(find(cycles[0], "client-b", QString(), goodput)->value(), 2000000.0 - 3 * 83333);
}

void TestMockData::addQOutsideTheEntries()
{
    MockData mock;
    // The returned index is what addQ() needs to attach values to this entry.
    const int index = mock.addM(Measurement());
    QCOMPARE(index, 0);
    // With one entry only index 0 exists; 1 and -1 lie just outside on either side and must change
    // nothing.
    mock.addQ(1, Quantity(1, Quantity::None));
    mock.addQ(-1, Quantity(1, Quantity::None));
    QCOMPARE(mock.entries().size(), 1);
    QVERIFY(mock.entries().first().values.isEmpty());
    mock.addQ(0, Quantity(1, Quantity::None));
    QCOMPARE(mock.entries().first().values.size(), 1);
}

void TestMockData::entryWithoutValuesSentUnchanged()
{
    MockData mock;
    Measurement m;
    m.setMetric(QStringLiteral("Noise"));
    m.setQuantity(Quantity(-95, Quantity::RSSI));
    // No addQ() follows, so the entry has no values to step through and its own quantity is sent
    // in every cycle; only the cycle number is filled in.
    mock.addM(m);
    const QList<MeasurementValues> cycles = run(mock, 3);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        QCOMPARE(cycles[cycle - 1].size(), 1);
        QCOMPARE(cycles[cycle - 1].first().value(), -95.0);
        QCOMPARE(cycles[cycle - 1].first().cycle(), cycle);
    }
}

void TestMockData::unsetMeansNoMock()
{
    qunsetenv("SV_MOCK");
    QVERIFY(!createMockData(nullptr));
    // An empty variable counts as unset.
    qputenv("SV_MOCK", "");
    QVERIFY(!createMockData(nullptr));
}

// With SV_MOCK set the assessment runs the simulated data in place of the plan.
void TestMockData::mockReplacesThePlan()
{
    qputenv("SV_MOCK", "data");
    SurveyStart start;
    Result result;
    start.result = &result;
    // A null surveyor will do here, because the simulated data takes the place of the plan that
    // would use it.
    Command *root = SurveyPlan::buildAssessment(start, nullptr);
    QVERIFY(qobject_cast<MockData *>(root));
    delete root;
}

QTEST_GUILESS_MAIN(TestMockData)
#include "tst_mockdata.moc"
