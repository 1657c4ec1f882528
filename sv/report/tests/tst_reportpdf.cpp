/*
 * Prints a full report to PDF and checks the result from outside, with the poppler command line
 * tools. initTestCase() builds the project, the assessment and the HeatVorn once, prints the
 * report and keeps the file's path and its extracted text in members. The tests after it read
 * these as their baseline, and those that need another print generate a document of their own and
 * delete it. When pdftotext or pdfinfo is missing, the skip in initTestCase() skips all the tests.
 */
#include "heatmapfixture.h"
#include "heatmap/heatvorn.h"
#include "document/project.h"
#include "document/config.h"
#include "report/report.h"
#include "reporttools.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QtTest>

// The full report of the ward assessment printed as PDF and read back with poppler.
class TestReportPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sectionsInOrder();
    void pageDecoration();
    void printLeavesDocumentAlone();
    void pageRange_data();
    void pageRange();
    void pagePictures_data();
    void pagePictures();

private:
    QString printPdf(QTextDocument *document, const QString &name);

    // Holds the PDFs and page pictures; the folder is removed with the test object.
    QTemporaryDir m_dir;
    // Handed as owner to the project, the report and the HeatVorn, which are not deleted anywhere
    // in this class.
    QObject m_owner;
    Report *m_report = nullptr;
    HeatVorn *m_heatVorn = nullptr;
    // Path of the complete print. pageDecoration() and pagePictures() open it again, so no later
    // print may use the same file name.
    QString m_pdf;
    // Text of the complete print, its pages separated by form feeds; page counts and the second
    // print are measured against it.
    QString m_text;
};

// Prints all pages on A4 into the temporary folder and returns the full path. A file of the same
// name is overwritten.
QString TestReportPdf::printPdf(QTextDocument *document, const QString &name)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Fixed paper, because the page count, the page breaks and the stored pictures depend on it.
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString file = m_dir.filePath(name);
    printer.setOutputFileName(file);
    Report::print(&printer, document);
    return file;
}

void TestReportPdf::initTestCase()
{
    if (!haveTool(QStringLiteral("pdftotext")) || !haveTool(QStringLiteral("pdfinfo")))
        QSKIP("poppler-utils (pdftotext, pdfinfo) are missing: scripts/install-deps.sh installs them");
    auto *project = new Project(&m_owner);
    Config *config = project->firstConfig() ? project->firstConfig() : project->createConfig();
    // These texts and the assessment's name are looked up again in sectionsInOrder().
    config->setSiteLocation(QStringLiteral("North Ward, 3rd floor"));
    config->setTestedBy(QStringLiteral("R. Engineer"));
    config->setTestDescription(QStringLiteral("Acceptance survey"));
    m_report = new Report(&m_owner);
    m_report->setProject(project);
    Area *area = Fixture::area(&m_owner);
    Result *result = Fixture::wardAssessment(area);
    result->setName(QStringLiteral("Ward survey"));
    m_heatVorn = new HeatVorn(&m_owner);
    m_heatVorn->generate(result);
    QTextDocument *document = m_report->generate(m_heatVorn);
    QCOMPARE(document->parent(), m_report);
    m_pdf = printPdf(document, QStringLiteral("report.pdf"));
    // "-" sends the text to standard output instead of a file; -layout keeps the placement on the
    // page.
    m_text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_pdf, QStringLiteral("-")}));
    QVERIFY2(!m_text.isEmpty(), "pdftotext read nothing");
}

void TestReportPdf::sectionsInOrder()
{
    // The list order is the test: each text is searched from the end of the one before, so a
    // section that exists but stands too early counts as missing.
    const QStringList inOrder{
        QStringLiteral("Site Location:"), QStringLiteral("North Ward, 3rd floor"), QStringLiteral("Tested By:"),
        QStringLiteral("R. Engineer"), QStringLiteral("Time of Test:"), QStringLiteral("Ward survey"),
        QStringLiteral("Test Description:"), QStringLiteral("Acceptance survey"),
        QStringLiteral("The Sitrova Report documents"), QStringLiteral("Client Observed Application Coverage"),
        QStringLiteral("This section summarizes the compliance"), QStringLiteral("Measurement Description"),
        QStringLiteral("Ecosystem Summary"),
        QStringLiteral("Client Observed Signal Strength"), QStringLiteral("Connected to BSSID"),
        QStringLiteral("Client Observed Upstream"), QStringLiteral("Number of Ecosystem Laptop_1 clients"),
        QStringLiteral("Number of Ecosystem Smartphone_1 clients"), QStringLiteral("Upstream Ecosystem Traffic (Mbps)"),
        QStringLiteral("Downstream Ecosystem Traffic (Mbps)")};
    // Ligatures (fl, ffi) read back as single characters.
    const QString flat = m_text.normalized(QString::NormalizationForm_KC).simplified();
    // Search position in the flattened text. simplified() has turned line breaks and column gaps
    // into single blanks, so a phrase wrapped over two lines is still found.
    int at = 0;
    for (const QString &text : inOrder) {
        const int found = flat.indexOf(text, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" missing after position %2 in: %3").arg(text).arg(at).arg(flat.mid(at, 1500))));
        at = found + text.size();
    }
    QVERIFY(!flat.contains(QStringLiteral("Can't find")));
}

void TestReportPdf::pageDecoration()
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {m_pdf}));
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpressionMatch match = pagesLine.match(info);
    QVERIFY(match.hasMatch());
    const int pages = match.captured(1).toInt();
    // Enough pages that the loop below really tests numbering across the document.
    QVERIFY2(pages > 5, qPrintable(info));
    // pdftotext closes each page with a form feed, so page n is part n - 1 and an empty part
    // follows the last page.
    const QStringList pageTexts = m_text.split(QLatin1Char('\f'));
    const QString created = QStringLiteral("Created: ") + QDate::currentDate().toString(Qt::TextDate);
    for (int page = 1; page <= pages; ++page) {
        // value() gives an empty string for a page that is not there, which then fails the check
        // instead of running past the list.
        const QString text = pageTexts.value(page - 1);
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(QString::number(page)));
        QVERIFY2(text.contains(created), qPrintable(text.right(300)));
    }
}

void TestReportPdf::printLeavesDocumentAlone()
{
    // Laid out as a window shows it: its width, no pages.
    QTextDocument *document = m_report->generate(m_heatVorn, true);
    // A height of -1 turns pagination off, so the document is one endless page 640 wide.
    document->setPageSize(QSizeF(640, -1));
    const QSizeF before = document->pageSize();
    const QSizeF sizeBefore = document->size();
    const QTextFrameFormat rootBefore = document->rootFrame()->frameFormat();
    // Cleared after the layout changes above, so that a set flag afterwards can only come from
    // printing.
    document->setModified(false);
    const QString pdf = printPdf(document, QStringLiteral("again.pdf"));
    QCOMPARE(document->pageSize(), before);
    QCOMPARE(document->rootFrame()->frameFormat(), rootBefore);
    // A printer left behind as paint device would make later layouts use its resolution, and the
    // pointer would dangle once printPdf() has destroyed its printer.
    QCOMPARE(document->documentLayout()->paintDevice(), nullptr);
    QVERIFY(!document->isModified());
    QCOMPARE(document->size(), sizeBefore);
    // Printed from the document itself: a second print gives the same pages.
    const QString again =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // The first print came from a document that was never given a window's width; equal text shows
    // that this width does not reach the pages.
    QCOMPARE(again, m_text);
    // Otherwise it would live on as a child of the report until the end of the run.
    delete document;
}

void TestReportPdf::pageRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A value of -n other than -1 stands for "from page n to the end", since the total is known
    // only at run time.
    QTest::addColumn<int>("pages"); // printed; -1: all
    // 0 to 0 is QPrinter's way of saying that no range is set.
    QTest::newRow("all") << 0 << 0 << -1;
    QTest::newRow("2 to 3") << 2 << 3 << 2;
    QTest::newRow("0 to 3") << 0 << 3 << 3;
    // The upper bound is cut to the last page. With 10 pages in all, 3 to 999 would print 10 - 3 +
    // 1 = 8.
    QTest::newRow("beyond the end") << 3 << 999 << -3;
}

void TestReportPdf::pageRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, pages);
    QTextDocument *document = m_report->generate(m_heatVorn, true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Each row overwrites the same file, which is read before the next row starts.
    const QString file = m_dir.filePath(QStringLiteral("range.pdf"));
    printer.setOutputFileName(file);
    printer.setFromTo(from, to);
    Report::print(&printer, document);
    delete document;
    const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}));
    // Skipping empty parts drops the one after the last form feed, so the size is the number of
    // pages.
    const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int total = m_text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size();
    const int expected = pages == -1 ? total : pages < 0 ? total - (-pages) + 1 : pages;
    QCOMPARE(printed.size(), expected);
    // A start of 0 prints from page 1, so that is the number expected in the first footer.
    const int first = from == 0 ? 1 : from;
    // The footer names the whole document's page count, whatever the range.
    QVERIFY2(printed.first().contains(QStringLiteral("Page %1 of %2").arg(first).arg(total)), qPrintable(printed.first().right(200)));
}

// The pages as pictures against stored references. Set SV_UPDATE_REFERENCES to a
// folder to write the pictures there instead.
void TestReportPdf::pagePictures_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("front matter") << 1;
    QTest::newRow("compliance summary") << 2;
    QTest::newRow("first client") << 4;
}

void TestReportPdf::pagePictures()
{
    QFETCH(int, page);
    if (!haveTool(QStringLiteral("pdftoppm")))
        QSKIP("pdftoppm is missing: scripts/install-deps.sh installs poppler-utils");
    const QString prefix = m_dir.filePath(QStringLiteral("page%1").arg(page));
    // Renders just this page at 40 dpi. With -singlefile the output is named prefix.png, without a
    // page number added, which is the name loaded below.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), m_pdf, prefix});
    const QImage rendered(prefix + QStringLiteral(".png"));
    QVERIFY(!rendered.isNull());
    const QString name = QStringLiteral("report-page-%1.png").arg(page);
    const QByteArray update = qgetenv("SV_UPDATE_REFERENCES");
    // In update mode the picture is written and the row skipped, so a run that only refreshes
    // references does not count as passed.
    if (!update.isEmpty()) {
        rendered.save(QString::fromLocal8Bit(update) + QLatin1Char('/') + name);
        QSKIP("reference written");
    }
    const QImage reference(QStringLiteral(SV_TEST_DATA_DIR "/tests/data/") + name);
    QVERIFY(!reference.isNull());
    // Has to hold before the loop, which takes its bounds from one picture and reads both.
    QCOMPARE(rendered.size(), reference.size());
    // Both in the same format, so that the stored PNG's own pixel format plays no part.
    const QImage a = rendered.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts once, as soon as one channel is off by more than 24: 100 against 124
            // passes, 100 against 125 does not.
            if (qAbs(qRed(p) - qRed(q)) > 24 || qAbs(qGreen(p) - qGreen(q)) > 24 || qAbs(qBlue(p) - qBlue(q)) > 24)
                ++differing;
        }
    }
    // The footer's date changes from day to day; everything else stays.
    const double share = double(differing) / (a.width() * a.height());
    // An A4 page at 40 dpi has about 331 by 468 pixels, so some 1500 of them may differ.
    QVERIFY2(share < 0.01, qPrintable(QStringLiteral("%1 % of the pixels differ").arg(share * 100)));
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
