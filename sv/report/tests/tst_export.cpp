/*
 * Exports the ward assessment once and checks the files from several sides: the CSV bytes against
 * a stored copy, the ODT structure through unzip, and a conversion by LibreOffice. initTestCase()
 * writes site.csv and site.odt into m_dir and later slots read them from there, so it has to
 * succeed first and no test may overwrite them. The quoting tests need no files, as they call the
 * DataExporter functions directly. Tests built on an external tool skip themselves when it is
 * missing.
 */
#include "report/assessmentexport.h"
#include "report/dataexporter.h"
#include "heatmapfixture.h"
#include "heatmap/heatvorn.h"
#include "report/report.h"
#include "reporttools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

// The export of the ward assessment: the summary report as ODF, the values as CSV.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name before the first test and runs none of the tests if it
    // fails.
    void initTestCase();
    void baseName_data();
    void baseName();
    void field_data();
    void field();
    void textField_data();
    void textField();
    void textFromOutsideIsWrittenAsText();
    void csvEqualsStoredFile();
    void exportReplacesBothFiles();
    void odtIsZipWithPictures();
    void odtConvertsWithLibreOffice();
    void unwritableFilesAreReported();

private:
    QTemporaryDir m_dir;
    QObject m_owner;
    Report *m_report = nullptr;
    HeatVorn *m_heatVorn = nullptr;
};

void TestExport::initTestCase()
{
    m_report = new Report(&m_owner);
    Area *area = Fixture::area(&m_owner);
    m_heatVorn = new HeatVorn(&m_owner);
    m_heatVorn->generate(Fixture::wardAssessment(area));
    QString error;
    // The path is a base name: the export appends .odt and .csv itself.
    QVERIFY2(exportAssessment(m_report, m_heatVorn, m_dir.filePath(QStringLiteral("site")), &error), qPrintable(error));
    // SV_UPDATE_REFERENCES names a folder that receives the written CSV as ward.csv.
    const QByteArray update = qgetenv("SV_UPDATE_REFERENCES");
    // QFile::copy() does not overwrite, so the folder must not hold a ward.csv yet.
    if (!update.isEmpty())
        QFile::copy(m_dir.filePath(QStringLiteral("site.csv")), QString::fromLocal8Bit(update) + QStringLiteral("/ward.csv"));
}

void TestExport::baseName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("base");
    QTest::newRow("no extension") << "/data/site" << "/data/site";
    QTest::newRow("csv") << "/data/site.csv" << "/data/site";
    QTest::newRow("odt") << "/data/site.odt" << "/data/site";
    QTest::newRow("only the last extension") << "/data/site.v2.odt" << "/data/site.v2";
    QTest::newRow("blank in the name") << "/data/my site.csv" << "/data/my site";
}

void TestExport::baseName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, base);
    QCOMPARE(exportBaseName(chosen), base);
}

void TestExport::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A field is quoted only when it holds a comma, a quote or a line break; blanks and hyphens
    // leave it bare.
    QTest::newRow("plain") << "Laptop - laptop-1" << "Laptop - laptop-1";
    QTest::newRow("comma") << "Ward, north" << "\"Ward, north\"";
    QTest::newRow("quote") << "the \"big\" one" << "\"the \"\"big\"\" one\"";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    // Empty stays empty and is not written as a pair of quotes.
    QTest::newRow("empty") << "" << "";
}

void TestExport::field()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(DataExporter::field(text), written);
}

void TestExport::textField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Ward 7" << "Ward 7";
    QTest::newRow("BSSID") << "00:11:22:33:44:01" << "00:11:22:33:44:01";
    // A first character that a spreadsheet could read as the start of a formula gets an apostrophe
    // in front; the rows cover =, +, -, @, tab and carriage return.
    QTest::newRow("equals") << "=1+1" << "'=1+1";
    QTest::newRow("plus") << "+cmd|' /C calc'!A0" << "'+cmd|' /C calc'!A0";
    QTest::newRow("minus") << "-2+3" << "'-2+3";
    QTest::newRow("at") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
    QTest::newRow("tab") << "\t=1" << "'\t=1";
    QTest::newRow("carriage return, quoted") << "\r=1" << "\"'\r=1\"";
    // The apostrophe is added before the quoting, so it ends up inside the quotes: =A1,B1 becomes
    // '=A1,B1 and then "'=A1,B1".
    QTest::newRow("comma, quoted") << "=A1,B1" << "\"'=A1,B1\"";
    QTest::newRow("quotes, doubled") << "=\"x\"" << "\"'=\"\"x\"\"\"";
    // Begins with a minus sign, so the whole entry gets the apostrophe even though the
    // formula-like part comes later.
    QTest::newRow("interferer with its noise first") << "-85 db (=x:00:11:22:33:44:02)" << "'-85 db (=x:00:11:22:33:44:02)";
    QTest::newRow("sign later in the text") << "a=b-c" << "a=b-c";
    QTest::newRow("empty") << "" << "";
}

void TestExport::textField()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(DataExporter::textField(text), written);
}

// A BSSID from the air that reads as a formula is written as text, while the numbers
// beside it (the channel, the signal of -40 dBm) stay numbers.
void TestExport::textFromOutsideIsWrittenAsText()
{
    QObject owner;
    Area *area = Fixture::area(&owner);
    Result *result = Fixture::result(area);
    const QString bssid = QStringLiteral("@SUM(1+1)");
    result->addStation(Fixture::station(QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("Laptop"),
                                        QStringLiteral("Ward"), bssid));
    result->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), bssid, 1));
    const QString client = result->clients().value(0);
    Fixture::addCycle(result, QPointF(50, 50),
                      {Fixture::measurement(client, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None),
                                            QString(), bssid),
                       Fixture::measurement(client, QStringLiteral("Signal Strength"), Quantity(-40, Quantity::RSSI),
                                            bssid, bssid)});
    // A local HeatVorn keeps the shared m_heatVorn on the ward assessment for the tests that
    // follow.
    HeatVorn heatVorn;
    heatVorn.generate(result);
    DataExporter exporter;
    const QString path = m_dir.filePath(QStringLiteral("hostile.csv"));
    QString error;
    QVERIFY2(exporter.exportCsv(&heatVorn, path, &error), qPrintable(error));
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Rows end in CR LF, so each piece keeps its \r; the expected heading below therefore ends in
    // one.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // The name follows the host type inside the heading: no formula, only quoted.
    QCOMPARE(lines.value(0), QByteArray("\"Laptop - =HYPERLINK(\"\"http://x\"\")\"\r"));
    // value() gives an empty line when there are fewer than five, so a short file fails here
    // without an index error. -40 begins with a minus, yet as a number it must not get the
    // apostrophe.
    QVERIFY2(lines.value(4).contains(",'@SUM(1+1),1,-40,"), lines.value(4).constData());
}

void TestExport::csvEqualsStoredFile()
{
    QFile written(m_dir.filePath(QStringLiteral("site.csv")));
    // Both files are opened without text mode, so the line endings are compared too.
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile expected(QStringLiteral(SV_TEST_DATA_DIR "/tests/data/ward.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QList<QByteArray> got = written.readAll().split('\n');
    const QList<QByteArray> want = expected.readAll().split('\n');
    // Compares the common lines first, so a failure names the first line that differs; the size
    // check after the loop catches missing or extra lines.
    for (int i = 0; i < qMin(got.size(), want.size()); ++i)
        QVERIFY2(got.at(i) == want.at(i), qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromUtf8(got.at(i)))));
    QCOMPARE(got.size(), want.size());
}

void TestExport::exportReplacesBothFiles()
{
    const QString base = m_dir.filePath(QStringLiteral("twice"));
    for (const QString &suffix : {QStringLiteral(".csv"), QStringLiteral(".odt")}) {
        // Leaves scope at the end of each pass, which flushes and closes the file before the
        // export opens it.
        QFile stale(base + suffix);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Old content that fits neither format: a file left untouched, or written behind the old
        // bytes, would start with x and fail the checks below.
        stale.write(QByteArray(200000, 'x'));
    }
    QVERIFY(exportAssessment(m_report, m_heatVorn, base));
    QFile csv(base + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().startsWith("Laptop - laptop-1\r\n"));
    QFile odt(base + QStringLiteral(".odt"));
    QVERIFY(odt.open(QIODevice::ReadOnly));
    QVERIFY(odt.read(2) == "PK");
}

void TestExport::odtIsZipWithPictures()
{
    if (!haveTool(QStringLiteral("unzip")))
        QSKIP("unzip is missing: scripts/install-deps.sh installs it");
    const QString odt = m_dir.filePath(QStringLiteral("site.odt"));
    // -Z1 prints bare entry names, one per line, in archive order, so first() is the first entry
    // of the archive.
    const QStringList entries = QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), odt}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!entries.isEmpty(), "not a zip archive");
    // OpenDocument wants this entry first, so that the type can be told from the start of the
    // file.
    QCOMPARE(entries.first(), QStringLiteral("mimetype"));
    QVERIFY(entries.contains(QStringLiteral("content.xml")));
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("mimetype")}),
             QByteArray("application/vnd.oasis.opendocument.text"));
    // Two clients' maps (signal, co-channel, PHY rate and their application maps) and
    // the ecosystem maps, each a picture of its own.
    const QStringList pictures = entries.filter(QRegularExpression(QStringLiteral("^Pictures/.+")));
    QVERIFY2(pictures.size() >= 10, qPrintable(entries.join(QLatin1Char(' '))));
    const QString content = QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")}));
    QVERIFY(content.contains(QStringLiteral("Laptop - laptop-1: Signal Strength")));
    QVERIFY(content.contains(QStringLiteral("Smartphone_1 clients connected")));
    QVERIFY(!content.contains(QStringLiteral("Compliance Summary")));
    // The scanner measured neither co-channel interference nor PHY rate.
    QCOMPARE(content.count(QStringLiteral("No data collected...")), 2);
}

void TestExport::odtConvertsWithLibreOffice()
{
    if (!haveTool(QStringLiteral("soffice")))
        QSKIP("LibreOffice (soffice) is missing: scripts/install-deps.sh installs libreoffice-writer-nogui");
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already running.
    QTemporaryDir profile;
    const QString out = m_dir.filePath(QStringLiteral("converted"));
    runTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out,
             m_dir.filePath(QStringLiteral("site.odt"))},
            240000);
    // LibreOffice names the result after the input, so site.odt becomes site.pdf in out.
    const QString pdf = out + QStringLiteral("/site.pdf");
    QVERIFY2(QFile::exists(pdf), "LibreOffice did not convert the document");
    if (haveTool(QStringLiteral("pdftotext"))) {
        const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("Scanner - scanner-1")), qPrintable(text.left(500)));
    }
}

void TestExport::unwritableFilesAreReported()
{
    // A base whose folder is a plain file: neither file can be written.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A failed export must leave no generated document behind in m_report, so the count is
    // compared afterwards.
    const int documentsBefore = m_report->findChildren<QTextDocument *>().size();
    QString error;
    QVERIFY(!exportAssessment(m_report, m_heatVorn, blocker.fileName() + QStringLiteral("/site"), &error));
    // Both names have to appear: a failure of one file must not stop the attempt at the other or
    // hide its message.
    QVERIFY2(error.contains(QStringLiteral("site.odt")) && error.contains(QStringLiteral("site.csv")), qPrintable(error));
    QCOMPARE(m_report->findChildren<QTextDocument *>().size(), documentsBefore);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
