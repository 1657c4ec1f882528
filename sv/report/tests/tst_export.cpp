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
    void initTestCase();
    void baseName_data();
    void baseName();
    void field_data();
    void field();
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
    QVERIFY2(exportAssessment(m_report, m_heatVorn, m_dir.filePath(QStringLiteral("site")), &error), qPrintable(error));
    // SV_UPDATE_REFERENCES names a folder that receives the written CSV as ward.csv.
    const QByteArray update = qgetenv("SV_UPDATE_REFERENCES");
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
    QTest::newRow("plain") << "Laptop - laptop-1" << "Laptop - laptop-1";
    QTest::newRow("comma") << "Ward, north" << "\"Ward, north\"";
    QTest::newRow("quote") << "the \"big\" one" << "\"the \"\"big\"\" one\"";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::newRow("empty") << "" << "";
}

void TestExport::field()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(DataExporter::field(text), written);
}

void TestExport::csvEqualsStoredFile()
{
    QFile written(m_dir.filePath(QStringLiteral("site.csv")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile expected(QStringLiteral(SV_TEST_DATA_DIR "/tests/data/ward.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QList<QByteArray> got = written.readAll().split('\n');
    const QList<QByteArray> want = expected.readAll().split('\n');
    for (int i = 0; i < qMin(got.size(), want.size()); ++i)
        QVERIFY2(got.at(i) == want.at(i), qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromUtf8(got.at(i)))));
    QCOMPARE(got.size(), want.size());
}

void TestExport::exportReplacesBothFiles()
{
    const QString base = m_dir.filePath(QStringLiteral("twice"));
    for (const QString &suffix : {QStringLiteral(".csv"), QStringLiteral(".odt")}) {
        QFile stale(base + suffix);
        QVERIFY(stale.open(QIODevice::WriteOnly));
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
    const QStringList entries = QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), odt}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!entries.isEmpty(), "not a zip archive");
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
    QTemporaryDir profile;
    const QString out = m_dir.filePath(QStringLiteral("converted"));
    runTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out,
             m_dir.filePath(QStringLiteral("site.odt"))},
            240000);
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
    const int documentsBefore = m_report->findChildren<QTextDocument *>().size();
    QString error;
    QVERIFY(!exportAssessment(m_report, m_heatVorn, blocker.fileName() + QStringLiteral("/site"), &error));
    QVERIFY2(error.contains(QStringLiteral("site.odt")) && error.contains(QStringLiteral("site.csv")), qPrintable(error));
    QCOMPARE(m_report->findChildren<QTextDocument *>().size(), documentsBefore);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
