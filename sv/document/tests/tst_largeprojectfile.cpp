// Large and hostile project files: read as a stream, with or without an XML
// declaration, in memory that does not grow with the file; a single token beyond
// the limit is refused with its cause named. What the writer would write beyond it
// is refused before it is written.
#include "area.h"
#include "base/xmlstream.h"
#include "config.h"
#include "drawingimage.h"
#include "project.h"
#include "site.h"
#include "testsupport/peakmemory.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestLargeProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void declaredLargeFileOpensInBoundedMemory_data();
    void declaredLargeFileOpensInBoundedMemory();
    void tokenBeyondTheLimitIsRefused_data();
    void tokenBeyondTheLimitIsRefused();
    void drawingTheFileCannotHoldIsRefused();
    void savingADrawingTakesNoCopyOfIt();

private:
    QTemporaryDir m_dir;
};

// Writes `head`, then `filler` until the file holds at least `bytes`, then `tail`,
// without holding the file in memory.
static void writeLargeFile(const QString &fileName, const QByteArray &head, const QByteArray &filler,
                           qint64 bytes, const QByteArray &tail)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head);
    const QByteArray block = filler.repeated(qMax(1, (1 << 20) / filler.size()));
    while (file.size() < bytes)
        QCOMPARE(file.write(block), qint64(block.size()));
    file.write(tail);
}

void TestLargeProjectFile::declaredLargeFileOpensInBoundedMemory_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("name"); // as written: UTF-8 or Windows-1252
    QTest::addColumn<QString>("read");

    const QString eacute = QString::fromUtf8("Ren\u00e9e");
    QTest::newRow("declared UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                                    << QByteArray("Ren\xc3\xa9\x65") << eacute;
    // The declared encoding is not followed: the bytes are valid UTF-8.
    QTest::newRow("declared Latin-1, UTF-8 bytes")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\n")
        << QByteArray("Ren\xc3\xa9\x65") << eacute;
    QTest::newRow("declared, Windows-1252 bytes") << QByteArray("<?xml version=\"1.0\"?>\n")
                                                  << QByteArray("Ren\xe9\x65") << eacute;
    QTest::newRow("undeclared") << QByteArray() << QByteArray("Ren\xc3\xa9\x65") << eacute;
}

void TestLargeProjectFile::declaredLargeFileOpensInBoundedMemory()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, name);
    QFETCH(QString, read);

    const qint64 size = qint64(64) << 20;
    const QString fileName = m_dir.filePath(QStringLiteral("large.svProject"));
    writeLargeFile(fileName,
                   declaration + "<project id=\"p\" version=\"1.2\"><configs><config testedBy=\"" + name
                       + "\"/></configs><notes>\n",
                   "<note kind=\"later\" text=\"an element no reader of this version knows\"/>\n", size,
                   "</notes></project>\n");

    Project project;
    const double before = statusMiB("VmRSS:");
    QVERIFY(resetPeakMemory());
    QVERIFY2(project.open(fileName), qPrintable(project.errorString()));
    const double peak = statusMiB("VmHWM:") - before;
    QCOMPARE(project.firstConfig()->testedBy(), read);
    // Read whole, the file alone would take 64 MiB as bytes and 128 MiB as text.
    QVERIFY2(peak < 32, qPrintable(QStringLiteral("peak %1 MiB above the size before").arg(peak)));
    QFile::remove(fileName);
}

void TestLargeProjectFile::tokenBeyondTheLimitIsRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<qint64>("at"); // where the token starts

    const QByteArray start = "<?xml version=\"1.0\"?>\n<project><sites/>";
    QTest::newRow("attribute") << start + "<x a=\"" << QByteArray("0123456789abcdef") << QByteArray("\"/></project>")
                               << qint64(start.size());
    QTest::newRow("text") << start + "<x>" << QByteArray("text ") << QByteArray("</x></project>")
                          << qint64(start.size() + 3);
    // Markup characters inside a comment do not end it.
    QTest::newRow("comment") << start + "<!--" << QByteArray("<a> \"b\" -> ") << QByteArray("--></project>")
                             << qint64(start.size());
    QTest::newRow("CDATA") << start + "<x><![CDATA[" << QByteArray("<a> ]] ") << QByteArray("]]></x></project>")
                           << qint64(start.size() + 3);
}

void TestLargeProjectFile::tokenBeyondTheLimitIsRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(QByteArray, tail);
    QFETCH(qint64, at);

    const QString fileName = m_dir.filePath(QStringLiteral("token.svProject"));
    writeLargeFile(fileName, head, filler, head.size() + maxXmlTokenBytes + 1, tail);
    Project project;
    QVERIFY(!project.open(fileName));
    QCOMPARE(project.errorString(),
             QStringLiteral("a token of more than %1 bytes at byte %2 (an element's tag with its attributes, a text "
                            "or a comment) is larger than a project file holds")
                 .arg(maxXmlTokenBytes)
                 .arg(at));
    QFile::remove(fileName);
}

// Noise does not compress: as PNG it takes more than the file holds, although
// decoded it is far within the drawing limit.
static QImage noiseImage(int side)
{
    QImage noise(side, side, QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        uchar *line = noise.scanLine(y);
        for (int x = 0; x < noise.bytesPerLine(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = uchar(state >> 24);
        }
    }
    return noise;
}

void TestLargeProjectFile::drawingTheFileCannotHoldIsRefused()
{
    const QImage noise = noiseImage(4800);
    QVERIFY(qint64(noise.sizeInBytes()) > maxDrawingPngBytes);
    const QString cause = QStringLiteral("more than the %1 MB a project file holds").arg(maxDrawingPngBytes / 1000000);

    const QString picture = m_dir.filePath(QStringLiteral("noise.bmp"));
    QVERIFY(noise.save(picture, "BMP"));
    Area area;
    QString refusal;
    QVERIFY(!area.loadDrawing(picture, &refusal));
    QVERIFY2(refusal.contains(cause), qPrintable(refusal));
    QCOMPARE(area.drawingName(), QStringLiteral("Default Grid"));
    QFile::remove(picture);

    // A drawing set by a script is refused when saving, before the file is touched.
    const QString fileName = m_dir.filePath(QStringLiteral("noise.svProject"));
    Project project;
    QVERIFY(project.create());
    QVERIFY(project.save(fileName));
    const QByteArray saved = [&] {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    project.sites().first()->areas().first()->setDrawing(noise);
    QVERIFY(!project.save(fileName));
    QVERIFY2(project.errorString().contains(cause), qPrintable(project.errorString()));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
}

// The drawing's PNG is written from the copy kept since it was loaded, a piece at
// a time: no second encoding, no text of four times its size.
void TestLargeProjectFile::savingADrawingTakesNoCopyOfIt()
{
    const QString picture = m_dir.filePath(QStringLiteral("noise.png"));
    QVERIFY(noiseImage(2000).save(picture, "PNG"));
    const qint64 pngBytes = QFileInfo(picture).size();
    Project project;
    QVERIFY(project.create());
    QVERIFY(project.sites().first()->areas().first()->loadDrawing(picture));
    const QString fileName = m_dir.filePath(QStringLiteral("drawing.svProject"));
    const double before = statusMiB("VmRSS:");
    QVERIFY(resetPeakMemory());
    QVERIFY2(project.save(fileName), qPrintable(project.errorString()));
    const double peak = statusMiB("VmHWM:") - before;
    QVERIFY2(peak < pngBytes / 4.0 / (1 << 20),
             qPrintable(QStringLiteral("peak %1 MiB above the size before, PNG of %2 MiB")
                            .arg(peak)
                            .arg(pngBytes / double(1 << 20))));
    Project reopened;
    QVERIFY2(reopened.open(fileName), qPrintable(reopened.errorString()));
    QCOMPARE(reopened.sites().first()->areas().first()->drawing().size(), QSize(2000, 2000));
}

QTEST_MAIN(TestLargeProjectFile)
#include "tst_largeprojectfile.moc"
