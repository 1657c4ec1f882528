/*
 * Feeds hand-made cycles to CycleHistory::build() and checks the entry it returns for each of
 * them. The tests share one setup from assessment(): a laptop and three access points, two of them
 * on channel 6. Cycles have to be added in walking order, because roaming is judged against
 * earlier cycles and the entries are read by index.
 */
#include "report/cyclehistory.h"
#include "heatmapfixture.h"
#include "document/metricconfig.h"

#include <QtTest>

// Each client's cycles: connected BSSID, signal, channel, roaming and interferers.
class TestCycleHistory : public QObject
{
    Q_OBJECT
private slots:
    void roaming_data();
    void roaming();
    void signalOfTheUsedBssid();
    void interferersBelowTheNoiseLimit();
};

namespace {

const QString kClient = QStringLiteral("laptop-1");
const QString kA = QStringLiteral("00:00:00:00:00:0a");
const QString kB = QStringLiteral("00:00:00:00:00:0b");
const QString kC = QStringLiteral("00:00:00:00:00:0c");

Result *assessment(QObject *owner)
{
    Result *r = Fixture::result(Fixture::area(owner));
    r->addStation(Fixture::station(kClient, QStringLiteral("Laptop"), QStringLiteral("Ward"), kA));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), kA, 6));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), kB, 11));
    // C shares channel 6 with A but carries another network name, while B sits alone on 11; the
    // interferer test depends on exactly this layout.
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Guest"), kC, 6));
    return r;
}

// The connection is told by usedBssid alone: the value is just 1 and the bssid argument stays
// empty.
Measurement used(const QString &bssid)
{
    return Fixture::measurement(kClient, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None), QString(), bssid);
}

} // namespace

void TestCycleHistory::roaming_data()
{
    QTest::addColumn<QStringList>("usedBssids"); // "-": no used BSSID in that cycle
    QTest::addColumn<QList<bool>>("roamed");
    QTest::newRow("A A B") << QStringList{kA, kA, kB} << QList<bool>{false, false, true};
    QTest::newRow("A - A") << QStringList{kA, QStringLiteral("-"), kA} << QList<bool>{false, false, false};
    // The gap does not erase A: cycle 3 is compared with the last known BSSID and counts as
    // roaming, while cycle 2 itself does not.
    QTest::newRow("A - B") << QStringList{kA, QStringLiteral("-"), kB} << QList<bool>{false, false, true};
    QTest::newRow("A B A") << QStringList{kA, kB, kA} << QList<bool>{false, true, true};
    // The first known BSSID has nothing before it to compare with, so it is no roaming.
    QTest::newRow("- A") << QStringList{QStringLiteral("-"), kA} << QList<bool>{false, false};
}

void TestCycleHistory::roaming()
{
    QFETCH(QStringList, usedBssids);
    QFETCH(QList<bool>, roamed);
    QObject owner;
    Result *r = assessment(&owner);
    for (int i = 0; i < usedBssids.size(); ++i) {
        MeasurementValues values;
        if (usedBssids.at(i) != QLatin1String("-"))
            values << used(usedBssids.at(i));
        // A "-" cycle is still added, only without measurements, so entry i of the history belongs
        // to entry i of the row.
        Fixture::addCycle(r, QPointF(10 * i, 20), values);
    }
    const CycleInfoList history = CycleHistory::build(r, kClient);
    QCOMPARE(history.size(), usedBssids.size());
    for (int i = 0; i < history.size(); ++i) {
        QCOMPARE(history.at(i).cycleNumber(), quint32(i + 1));
        QCOMPARE(history.at(i).roamed(), roamed.at(i));
        QCOMPARE(history.at(i).xLocation(), qreal(10 * i));
        QCOMPARE(history.at(i).yLocation(), qreal(20));
        const bool none = usedBssids.at(i) == QLatin1String("-");
        QCOMPARE(history.at(i).connectedBssid(), none ? QString() : usedBssids.at(i));
        QCOMPARE(history.at(i).dateTime().isEmpty(), none);
        // Without a used BSSID the row keeps rssi 0 and channel 0.
        if (none) {
            QCOMPARE(history.at(i).rssi(), qreal(0));
            QCOMPARE(history.at(i).channel(), quint32(0));
        }
    }
}

void TestCycleHistory::signalOfTheUsedBssid()
{
    QObject owner;
    Result *r = assessment(&owner);
    // Cycle 1: connected to A, which was heard at -65 dBm (B louder, but not used).
    Fixture::addCycle(r, QPointF(1, 1),
                      {used(kA),
                       Fixture::measurement(kClient, QStringLiteral("Signal Strength"), Quantity(-65, Quantity::RSSI), kA, kA),
                       Fixture::measurement(kClient, QStringLiteral("Signal Strength"), Quantity(-40, Quantity::RSSI), kB, kA)});
    // Cycle 2: connected to B without a signal reading for it.
    Fixture::addCycle(r, QPointF(2, 2), {used(kB)});
    const CycleInfoList history = CycleHistory::build(r, kClient);
    QCOMPARE(history.at(0).rssi(), qreal(-65));
    QCOMPARE(history.at(0).channel(), quint32(6));
    // -1 means connected but without a reading, unlike the 0 of a cycle without a connection. The
    // channel is still 11, as it comes from access point B and not from a measurement.
    QCOMPARE(history.at(1).rssi(), qreal(-1));
    QCOMPARE(history.at(1).channel(), quint32(11));
    QVERIFY(history.at(1).roamed());
}

void TestCycleHistory::interferersBelowTheNoiseLimit()
{
    QObject owner;
    Result *r = assessment(&owner);
    const double limit = r->metricConfig(kClient, QStringLiteral("Noise")).minimum();
    auto noise = [&](const QString &bssid, double value, const QString &usedBssid) {
        return Fixture::measurement(kClient, QStringLiteral("Noise"), Quantity(value, Quantity::CCI), bssid, usedBssid);
    };
    // Cycle 1: C (same channel) below the limit, A's own record exactly at it.
    Fixture::addCycle(r, QPointF(1, 1), {used(kA), noise(kC, limit - 2.5, kA), noise(kA, limit, kA)});
    // Cycle 2: A itself below; C below but heard while connected elsewhere; B on another channel.
    Fixture::addCycle(r, QPointF(2, 2),
                      {used(kA), noise(kA, limit - 1, kA), noise(kC, limit - 9, kB), noise(kB, limit - 9, kA)});
    const CycleInfoList history = CycleHistory::build(r, kClient);
    // A at exactly the limit is left out, so only values strictly below it count. With a limit of
    // -80, the entry for C would begin with "-82.5 db".
    QCOMPARE(history.at(0).interferers(),
             QStringList{QStringLiteral("%1 db (Guest:%2)").arg(QString::number(limit - 2.5, 'g', 6), kC)});
    // C is dropped although its value is low enough, because its record names B as the used BSSID;
    // B is dropped for being on channel 11. The connected BSSID's own record does count.
    QCOMPARE(history.at(1).interferers(),
             QStringList{QStringLiteral("%1 db (Ward:%2)").arg(QString::number(limit - 1, 'g', 6), kA)});
}

QTEST_MAIN(TestCycleHistory)
#include "tst_cyclehistory.moc"
