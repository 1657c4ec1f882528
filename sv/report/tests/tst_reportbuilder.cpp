/*
 * Exercises the report's QTextDocument directly, without printing it. Two table-driven tests call
 * the static helpers of ReportBuilder for picture widths and resource names. The others feed a
 * fixture assessment to a HeatVorn, let Report write a document from it, and read the plain text,
 * the character formats and the image resources back. The last test also calls back into the
 * HeatVorn from the report's progress signal and compares the outcome with a report written
 * undisturbed.
 */
#include "document/area.h"
#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "report/report.h"
#include "report/reportbuilder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// The report document's frame: picture sizes and names, the two kinds of report.
class TestReportBuilder : public QObject
{
    Q_OBJECT
private slots:
    void mapWidth_data();
    void mapWidth();
    void resourceName_data();
    void resourceName();
    void summaryCarriesNoFormats();
    void documentsAreDistinctChildren();
    void assessmentWithoutCycles();
    void windowGetsItsTurnWithinLongSteps();
};

void TestReportBuilder::mapWidth_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("fixedWidth");
    QTest::addColumn<int>("width");
    // At 600 wide this picture would be 2400 high. Held to a height of 625 it gets 625 * 100 / 400
    // = 156.25, cut to 156.
    QTest::newRow("four times as high") << QSize(100, 400) << false << 156;
    QTest::newRow("square") << QSize(500, 500) << false << 600;
    QTest::newRow("twice as wide") << QSize(800, 400) << false << 600;
    // The boundary: exactly 625 high still keeps the full width.
    QTest::newRow("just 625 high at 600") << QSize(600, 625) << false << 600;
    // Same picture as in the first row, but with the width fixed the height no longer matters.
    QTest::newRow("ecosystem, tall") << QSize(100, 400) << true << 600;
    // An empty size has no aspect ratio to scale by; the full width is expected.
    QTest::newRow("empty picture") << QSize(0, 0) << false << 600;
}

void TestReportBuilder::mapWidth()
{
    QFETCH(QSize, image);
    QFETCH(bool, fixedWidth);
    QFETCH(int, width);
    QCOMPARE(ReportBuilder::mapWidth(image, fixedWidth), width);
}

void TestReportBuilder::resourceName_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("client map") << "0sigstrength" << "report://0sigstrength";
    QTest::newRow("band") << "header-CST.image" << "report://header-CST.image";
    QTest::newRow("group with a blank") << "Laptop 1ClientCount" << "report://Laptop%201ClientCount";
    // The slash must be escaped too: left as it is, it would end the host part of the URL and
    // begin a path.
    QTest::newRow("group with a slash") << "A/BClientCount" << "report://A%2FBClientCount";
}

void TestReportBuilder::resourceName()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QCOMPARE(ReportBuilder::resourceName(tag), name);
}

void TestReportBuilder::summaryCarriesNoFormats()
{
    // Declared first and so destroyed last, after the report and the HeatVorn that work on what
    // the fixture made with it.
    QObject owner;
    Report report;
    HeatVorn heatVorn;
    heatVorn.generate(Fixture::wardAssessment(Fixture::area(&owner)));
    // The second argument picks the kind of report: false for the summary, true for the full one.
    QTextDocument *summary = report.generate(&heatVorn, false);
    const QString text = summary->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Laptop - laptop-1\n\nLaptop - laptop-1: Signal Strength\n")));
    QVERIFY(text.contains(QStringLiteral("Scanner - scanner-1: Upstream UDP Forwarding Rate")));
    QVERIFY(!text.contains(QStringLiteral("Meas. #")));
    QVERIFY(!text.contains(QStringLiteral("Compliance")));
    // Blocks are checked for forced page breaks, then each text fragment within them for font
    // settings.
    for (QTextBlock block = summary->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // hasProperty() sees only what was set explicitly, so a font inherited from the
            // document's default does not count.
            QVERIFY(!format.hasProperty(QTextFormat::FontWeight));
            QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
        }
    }
    // Every map of the summary is a picture of the document.
    const QUrl signal(ReportBuilder::resourceName(QStringLiteral("1sigstrength")));
    // A missing resource comes back as an invalid variant, which reads as a null image, so this
    // also catches a name that was never registered.
    QVERIFY(!summary->resource(QTextDocument::ImageResource, signal).value<QImage>().isNull());
    QCOMPARE(summary->resource(QTextDocument::ImageResource, signal).value<QImage>().width(), 600);
}

void TestReportBuilder::documentsAreDistinctChildren()
{
    QObject owner;
    Report report;
    HeatVorn heatVorn;
    heatVorn.generate(Fixture::wardAssessment(Fixture::area(&owner)));
    // Without a second argument the full report is written, as the "Site Location:" check below
    // shows.
    QTextDocument *first = report.generate(&heatVorn);
    QTextDocument *second = report.generate(&heatVorn);
    // A second call must neither hand out the first document again nor delete it; both stay
    // children of the report until someone deletes them.
    QVERIFY(first != second);
    QCOMPARE(first->parent(), &report);
    QCOMPARE(second->parent(), &report);
    QVERIFY(first->toPlainText().contains(QStringLiteral("Site Location:")));
}

void TestReportBuilder::assessmentWithoutCycles()
{
    QObject owner;
    Report report;
    HeatVorn heatVorn;
    // A bare result instead of the ward assessment, so there are no cycles to draw.
    Result *result = Fixture::result(Fixture::area(&owner));
    result->setName(QStringLiteral("Nothing yet"));
    heatVorn.generate(result);
    // Without cycles the summary has nothing to show at all, while the full report still has its
    // front matter and a sentence in place of the sections.
    QVERIFY(report.generate(&heatVorn, false)->toPlainText().isEmpty());
    const QString full = report.generate(&heatVorn, true)->toPlainText();
    QVERIFY(full.contains(QStringLiteral("Time of Test:\nNothing yet")));
    QVERIFY(full.contains(QStringLiteral("There are no measurements contained within the assessment Nothing yet.")));
    QVERIFY(!full.contains(QStringLiteral("Client Observed Signal Strength")));
}

void TestReportBuilder::windowGetsItsTurnWithinLongSteps()
{
    // Painting a map and rendering it, building a cycle history and making its table each
    // take a while at thousands of cycles: the report tells its progress between them,
    // whatever their size. The receiver may change the assessment meanwhile; here the
    // layer tree is built anew at every word, the layers just painted deleted with it.
    QObject owner;
    Report report;
    HeatVorn heatVorn;
    Result *result = Fixture::wardAssessment(Fixture::area(&owner));
    heatVorn.generate(result);
    // Written before the progress signal is connected, so the handler below never touches it. It
    // stays a child of the report, which is why the handler has to pick the newest child.
    std::unique_ptr<QTextDocument> undisturbed(report.generate(&heatVorn, true));

    QSet<QString> lastLines; // the document's last line at each word
    int afterMapAndGap = 0;
    const QString picture(QChar::ObjectReplacementCharacter);
    // Runs inside generate(), on a document that is still being written. The document has not been
    // returned yet, so it is found as the last direct child of the report.
    connect(&report, &Report::progressed, this, [&] {
        QString text =
            report.findChildren<QTextDocument *>(QString(), Qt::FindDirectChildrenOnly).constLast()->toPlainText();
        // Only a text ending in a line break is of interest: the last line is then complete and
        // the cursor stands in a new, empty paragraph.
        if (!text.endsWith(QLatin1Char('\n')))
            return;
        // The part after the final line break is empty, so the last full line is the second from
        // the end: "a\nb: c\n" gives "b: c".
        const QString lastLine = text.section(QLatin1Char('\n'), -2, -2);
        lastLines.insert(lastLine);
        // Two line breaks at the end mean an empty paragraph was added. This has to be read before
        // the loop below strips them.
        const bool gap = text.endsWith(QStringLiteral("\n\n"));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // What stands before the gap is a picture or the text written in place of one: here the
        // word is the one given after a cycle history was built.
        if (gap && (text.endsWith(picture) || text.endsWith(QStringLiteral("No data collected..."))))
            ++afterMapAndGap;
        // A map just painted, not yet rendered: its layer goes.
        if (lastLine.contains(QLatin1String(": ")))
            heatVorn.generate(result);
    });
    std::unique_ptr<QTextDocument> document(report.generate(&heatVorn, true));

    // Every map: a word after its caption went in, before its picture.
    const QStringList lines = document->toPlainText().split(QLatin1Char('\n'));
    // Counted so that the loop cannot pass by finding no captions at all.
    int maps = 0;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // A map shows as a line with ": " in it, the caption, followed by a line that starts with
        // the placeholder character of a picture.
        if (!lines.at(i + 1).startsWith(picture) || !lines.at(i).contains(QLatin1String(": ")))
            continue;
        ++maps;
        QVERIFY2(lastLines.contains(lines.at(i)), qPrintable(lines.at(i)));
    }
    QVERIFY(maps >= 10);
    // Every cycle history: a word once it is built, before its table.
    const int histories = document->toPlainText().count(QStringLiteral("Connected to BSSID"));
    QVERIFY(histories >= 2);
    // Exactly one such word for each history: a missing one and a doubled one both fail.
    QCOMPARE(afterMapAndGap, histories);

    // The same report as one written without a pause.
    QCOMPARE(document->toPlainText(), undisturbed->toPlainText());
    // In plain text every picture is the same placeholder character, so equal texts say nothing
    // about the maps. Their pixels are compared for a sample of tags.
    for (const char *tag : {"0sigstrength", "0cci", "0phyrate", "1upUDPFr"}) {
        const QUrl name(ReportBuilder::resourceName(QLatin1String(tag)));
        const QImage map = document->resource(QTextDocument::ImageResource, name).value<QImage>();
        QVERIFY2(!map.isNull(), tag);
        QCOMPARE(map, undisturbed->resource(QTextDocument::ImageResource, name).value<QImage>());
    }
}

QTEST_MAIN(TestReportBuilder)
#include "tst_reportbuilder.moc"
