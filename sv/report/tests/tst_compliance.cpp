/*
 * Fills small assessments with measurement cycles, runs them through HeatVorn and Compliance and
 * checks the summary that comes out. The tests hand a Result to summary() and then search the
 * returned text for labels and percentages. The data rows of percentages() hold distances from the
 * SLA threshold instead of absolute values, so they stay valid when a default SLA changes. Each
 * test creates its own owner and Result, so no state passes between them.
 */
#include "report/compliance.h"
#include "heatmapfixture.h"
#include "heatmap/heatvorn.h"
#include "document/metricconfig.h"

#include <QTextDocument>
#include <QtTest>

// The compliance summary: the share of points that met each SLA.
class TestCompliance : public QObject
{
    Q_OBJECT
private slots:
    void percentages_data();
    void percentages();
    void patientMonitorRowsWithoutGoodput();
    void noCycles();
    void wardSummary();
};

namespace {

const QString kClient = QStringLiteral("dev-1");
const QString kA = QStringLiteral("00:00:00:00:00:0a");
const QString kB = QStringLiteral("00:00:00:00:00:0b");

// Both forms of one summary: the text serves for labels and percentages, the HTML is needed
// because colours do not survive in plain text.
struct Built {
    QString text;
    QString html;
};

Measurement m(const QString &metric, double value, const QString &bssid = QString(), const QString &usedBssid = QString())
{
    return Fixture::measurement(kClient, metric, Quantity(value, Quantity::None), bssid, usedBssid);
}

Built summary(Result *r, QObject *owner)
{
    auto *heatVorn = new HeatVorn(owner);
    // generate() has to run before the table is built, since Compliance is given only heatVorn and
    // not r itself.
    heatVorn->generate(r);
    Compliance compliance(heatVorn);
    QTextDocument document;
    QTextCursor(&document).insertFragment(compliance.generate());
    return {document.toPlainText(), document.toHtml()};
}

// The percentage cell that follows the label in the summary's text.
QString percentAfter(const QString &text, const QString &label)
{
    // Table cells come out on lines of their own, so the label must be followed by a line feed.
    // With "Signal Strength\n75.00 %\n" the label has 15 characters, mid() starts at at + 16 and
    // section() cuts at the next line feed, which leaves "75.00 %".
    const int at = text.indexOf(label + QLatin1Char('\n'));
    if (at < 0)
        return QStringLiteral("<no row %1>").arg(label);
    return text.mid(at + label.size() + 1).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// Each row: cycle values per metric (NaN: no measurement in that cycle); the
// thresholds come from the assessment's default SLAs, as offsets from them.
void TestCompliance::percentages_data()
{
    QTest::addColumn<QString>("metric");       // the measured metric, "Video" or "Signal"
    QTest::addColumn<QList<double>>("offsets"); // value - threshold per cycle
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("percent");
    // Stands for a cycle without a value; it has to be tested with qIsNaN(), as NaN does not equal
    // itself.
    const double nan = qQNaN();
    // Offset 0 is exactly the minimum and still counts as met, so 8 of 8 pass.
    QTest::newRow("all meet") << "Upstream Data Goodput" << QList<double>{0, 1, 2, 3, 4, 5, 6, 7}
                              << "Web HTTP Upload Goodput" << "100.00 %";
    QTest::newRow("one of eight fails") << "Upstream Data Goodput" << QList<double>{1, 1, 1, 1, 1, 1, 1, -1}
                                        << "Web HTTP Upload Goodput" << "87.50 %";
    // A cycle without a value stays in the divisor: 3 of 4, not 3 of 3.
    QTest::newRow("missing value lowers") << "Upstream Data Goodput" << QList<double>{1, nan, 1, 1}
                                          << "Web HTTP Upload Goodput" << "75.00 %";
    // Lower is better: at or below the target counts.
    QTest::newRow("loss at the limit") << "Downstream Data Packet Loss" << QList<double>{0, -1, 1, 0}
                                       << "Downstream Data Loss" << "75.00 %";
    // Cycles 1 and 2 meet both targets, cycle 3 is above them and cycle 4 has no loss rate: 2 of
    // 4.
    QTest::newRow("video needs both") << "Video" << QList<double>{0, -1, 1, nan} << "Video MDI (DF:MLR)" << "50.00 %";
    // Only the connected BSSID counts. Cycle 3 is 1 below the minimum, though the other BSSID is
    // 20 above it there: 3 of 4.
    QTest::newRow("signal follows roaming") << "Signal" << QList<double>{0, 5, -1, 2} << "Signal Strength" << "75.00 %";
}

void TestCompliance::percentages()
{
    QFETCH(QString, metric);
    QFETCH(QList<double>, offsets);
    QFETCH(QString, label);
    QFETCH(QString, percent);
    QObject owner;
    Result *r = Fixture::result(Fixture::area(&owner));
    r->addStation(Fixture::station(kClient, QStringLiteral("Laptop"), QStringLiteral("Ward"), kA));
    for (int i = 0; i < offsets.size(); ++i) {
        const double offset = offsets.at(i);
        MeasurementValues values;
        if (metric == QLatin1String("Video")) {
            // Delay factor at or below its target in every cycle; the loss rate varies.
            const double df = r->metricConfig(kClient, QStringLiteral("Video Delay Factor")).target();
            const double mlr = r->metricConfig(kClient, QStringLiteral("Video Media Loss Rate")).target();
            // i == 2 raises the delay factor to one above its target; in the other cycles it sits
            // exactly on the target and passes.
            values << m(QStringLiteral("Video Delay Factor"), df - (i == 2 ? -1 : 0));
            if (!qIsNaN(offset))
                values << m(QStringLiteral("Video Media Loss Rate"), mlr + offset);
            // Cycle 1 meets both, 2 fails the loss rate, 3 fails the delay factor, 4 lacks the loss rate.
        } else if (metric == QLatin1String("Signal")) {
            const double min = r->metricConfig(kClient, QStringLiteral("Signal Strength")).minimum();
            const QString used = i % 2 ? kB : kA;
            const QString other = i % 2 ? kA : kB;
            values << m(QStringLiteral("Used Bssid"), 1, QString(), used)
                   << m(QStringLiteral("Signal Strength"), min + offset, used, used)
                   << m(QStringLiteral("Signal Strength"), min + 20, other, used);
        } else if (!qIsNaN(offset)) {
            const MetricConfig config = r->metricConfig(kClient, metric);
            // For a lower-is-better metric the sign is turned, so a positive offset is the good
            // side in this branch. The loss offsets 0, -1, 1, 0 become target, target + 1, target
            // - 1 and target: one cycle of four fails.
            const double threshold = config.lowerIsBetter() ? config.target() : config.minimum();
            values << m(metric, threshold + (config.lowerIsBetter() ? -offset : offset));
            if (metric == QLatin1String("Downstream Data Packet Loss"))
                values << m(QStringLiteral("Upstream Data Packet Loss"), 0)
                       << m(QStringLiteral("Upstream Data Goodput"), 1e9);
        }
        // Runs even when values is empty, because the cycle must exist to count against the
        // percentage. The points lie 40 apart in x, from 10 for i = 0 to 290 for i = 7.
        Fixture::addCycle(r, QPointF(10 + 40 * i, 50), values);
    }
    const Built built = summary(r, &owner);
    QVERIFY2(percentAfter(built.text, label) == percent, qPrintable(built.text));
    // Below 100 reads red, 100 green.
    QVERIFY(built.html.contains(percent == QLatin1String("100.00 %") ? QStringLiteral("color:#00ff00")
                                                                    : QStringLiteral("color:#ff0000")));
}

void TestCompliance::patientMonitorRowsWithoutGoodput()
{
    QObject owner;
    Result *r = Fixture::result(Fixture::area(&owner));
    r->addStation(Fixture::station(kClient, QStringLiteral("Patient Monitor"), QStringLiteral("Ward"), kA));
    // Voice only: the client has its "Applications" group, but no goodput.
    Fixture::addCycle(r, QPointF(10, 10), {m(QStringLiteral("Used Bssid"), 1, QString(), kA),
                                           m(QStringLiteral("Downstream Voice MOS"), 4.2)});
    const Built built = summary(r, &owner);
    // One cycle without goodput is 0 of 1: the row is present at 0.00 instead of being left out.
    QCOMPARE(percentAfter(built.text, QStringLiteral("Upstream Data Goodput")), QStringLiteral("0.00 %"));
    QCOMPARE(percentAfter(built.text, QStringLiteral("Downstream Data Goodput")), QStringLiteral("0.00 %"));
    QVERIFY(built.text.contains(QStringLiteral("Patient Monitor - ") + kClient));
    QVERIFY(!built.text.contains(QStringLiteral("Ecosystem Summary")));
    // Downstream voice without upstream voice gives no voice rows.
    QVERIFY(!built.text.contains(QStringLiteral("Voice MOS")));
}

void TestCompliance::noCycles()
{
    QObject owner;
    Result *r = Fixture::result(Fixture::area(&owner));
    r->setName(QStringLiteral("Empty walk"));
    const Built built = summary(r, &owner);
    QCOMPARE(built.text, QStringLiteral("There are no measurements contained within the assessment Empty walk.\n"));
}

void TestCompliance::wardSummary()
{
    QObject owner;
    const Built built = summary(Fixture::wardAssessment(Fixture::area(&owner)), &owner);
    const QStringList inOrder{QStringLiteral("Laptop - laptop-1"), QStringLiteral("Signal Strength"),
                              QStringLiteral("Web HTTP Upload Goodput"), QStringLiteral("Video MDI (DF:MLR)"),
                              QStringLiteral("Scanner - scanner-1"), QStringLiteral("Ecosystem Summary"),
                              QStringLiteral(" - Laptop_1"), QStringLiteral(" - Smartphone_1"),
                              QStringLiteral("Upstream Rate"), QStringLiteral("Downstream Rate")};
    int at = 0;
    for (const QString &text : inOrder) {
        // The search resumes at the last hit, which checks the order as well as the presence. A
        // miss gives -1, but QVERIFY2 leaves the function before that could serve as a start
        // index.
        at = built.text.indexOf(text, at);
        QVERIFY2(at >= 0, qPrintable(text));
    }
}

QTEST_MAIN(TestCompliance)
#include "tst_compliance.moc"
