#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "report/report.h"

#include "document/station.h"

#include <QTextDocument>
#include <QtTest>

// The full report of the sample project's assessment (a walk of real agents over the
// sample ward, examples/): front matter, compliance summary and a client section.
class TestExampleReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void complianceSummaryGradesEveryMeasurement();
    void clientSectionWithItsMapsAndCycles();

private:
    Project m_project;
    Result *m_result = nullptr;
    HeatVorn m_heatVorn;
    Report m_report;
    QString m_text;
    QString m_heading;
};

void TestExampleReport::initTestCase()
{
    m_result = Fixture::exampleAssessment(&m_project);
    QVERIFY2(m_result, qPrintable(Fixture::exampleProjectPath() + QLatin1String(": ") + m_project.errorString()));
    QCOMPARE(m_result->clients().size(), 1);
    m_heatVorn.generate(m_result);
    m_report.setProject(&m_project);
    QTextDocument *document = m_report.generate(&m_heatVorn, true);
    QVERIFY(document);
    m_text = document->toPlainText();
    const QString client = m_result->clients().first();
    m_heading = QStringLiteral("Laptop - ") + m_result->station(client)->displayName();
}

void TestExampleReport::complianceSummaryGradesEveryMeasurement()
{
    const int summary = m_text.indexOf(QStringLiteral("This section summarizes the compliance of the site"));
    QVERIFY(summary >= 0);
    const int clients = m_text.indexOf(QStringLiteral("Client Observed Signal Strength"), summary);
    QVERIFY(clients > summary);
    const QString table = m_text.mid(summary, clients - summary);
    QVERIFY(table.contains(m_heading + QStringLiteral("\nMeasurement Description\n# of Points at or above the SLA\nSLA\n")));
    // One row per graded measurement of the laptop, each with its share of passing points.
    const QStringList rows{"Signal Strength", "Web HTTP Upload Goodput", "Web HTTP Download Goodput",
                           "Upstream Voice MOS", "Downstream Voice MOS", "Video MDI (DF:MLR)"};
    for (const QString &row : rows) {
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::escape(row) + QStringLiteral("\\n(\\d+\\.\\d\\d) %\\n")).match(table);
        QVERIFY2(match.hasMatch(), qPrintable(row));
        const double percent = match.captured(1).toDouble();
        QVERIFY2(percent >= 0 && percent <= 100, qPrintable(row));
        // The walk reaches spots of weak signal: some points fail the signal SLA, some pass.
        if (row == QLatin1String("Signal Strength"))
            QVERIFY2(percent > 0 && percent < 100, qPrintable(match.captured(1)));
    }
}

void TestExampleReport::clientSectionWithItsMapsAndCycles()
{
    const int section = m_text.indexOf(m_heading + QStringLiteral("\n\nClient Observed Signal Strength\n"));
    QVERIFY(section >= 0);
    const QString clientSection = m_text.mid(section);
    for (const char *title : {"Client Observed Co-Channel Interference", "Client Observed PHY Rate",
                              "Client Observed Video Delay Factor"})
        QVERIFY2(clientSection.contains(QLatin1String(title)), title);
    QVERIFY(clientSection.contains(m_heading + QStringLiteral(": Signal Strength\n")));
    // One row per cycle in the cycle table, each naming the access point of that cycle.
    QVERIFY(clientSection.contains(QStringLiteral("Meas. #\nTime/Date\nConnected to BSSID\nCo-channel Interferers\n")));
    QCOMPARE(clientSection.count(QStringLiteral("00:1c:0e:42:10:01 - Ch. 1 ("))
                 + clientSection.count(QStringLiteral("00:1c:0e:42:20:01 - Ch. 6 (")),
             m_result->cycleCount());
}

QTEST_MAIN(TestExampleReport)
#include "tst_examplereport.moc"
