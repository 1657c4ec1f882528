// A file written whole or not at all, on a real small disk that fills up.
#include "atomicfile.h"

#include "testsupport/smalldisk.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

static QString namespaceRefusal;

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(namespaceRefusal.isEmpty(), qPrintable(namespaceRefusal)); }
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void roomyDiskReplacesTheFile();

private:
    QTemporaryDir m_dir;
};

static QByteArray content(int size, char fill)
{
    return QByteArray(size, fill);
}

// Writes `data` in pieces of `piece` bytes, as a stream writer does; then commits.
static bool writeInPieces(AtomicFile &file, const QByteArray &data, int piece)
{
    for (int at = 0; at < data.size(); at += piece) {
        if (file.write(data.constData() + at, qMin(piece, data.size() - at)) < 0)
            return false;
    }
    return file.commit();
}

void TestAtomicFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("diskKiB");
    QTest::addColumn<int>("oldBytes");
    QTest::addColumn<int>("newBytes");
    QTest::addColumn<int>("piece");
    // The old file and the new one do not fit side by side.
    QTest::newRow("fills in the middle") << 432 << 229000 << 229500 << 100;
    QTest::newRow("fills in one large write") << 432 << 229000 << 229500 << 229500;
    // Only the last block, written by commit(), finds the disk full.
    QTest::newRow("fills at the last block") << 256 << 0 << 256 * 1024 + 10 << 100;
    QTest::newRow("new file larger than the disk") << 200 << 0 << 229000 << 4096;
}

void TestAtomicFile::fullDiskKeepsTheOldFile()
{
    QFETCH(int, diskKiB);
    QFETCH(int, oldBytes);
    QFETCH(int, newBytes);
    QFETCH(int, piece);
    SmallDisk disk(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())), qint64(diskKiB) * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString fileName = QDir(disk.folder()).filePath(QStringLiteral("ward.svProject"));
    if (oldBytes > 0) {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(content(oldBytes, 'o')), qint64(oldBytes));
    }

    {
        AtomicFile file(fileName);
        QVERIFY(file.open());
        QVERIFY(!writeInPieces(file, content(newBytes, 'n'), piece));
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
        // A later commit does not pass off what was lost.
        QVERIFY(!file.commit());
    }

    const QStringList left = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    if (oldBytes == 0) {
        QCOMPARE(left, QStringList());
        return;
    }
    QCOMPARE(left, QStringList{QStringLiteral("ward.svProject")});
    QFile old(fileName);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll() == content(oldBytes, 'o'));
}

void TestAtomicFile::roomyDiskReplacesTheFile()
{
    SmallDisk disk(m_dir.filePath(QStringLiteral("roomy")), 1024 * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString fileName = QDir(disk.folder()).filePath(QStringLiteral("ward.svProject"));
    for (const char fill : {'a', 'b'}) {
        AtomicFile file(fileName);
        QVERIFY(file.open());
        QVERIFY(writeInPieces(file, content(300000, fill), 77));
        QFile written(fileName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == content(300000, fill));
    }
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ward.svProject")});
}

int main(int argc, char *argv[])
{
    // Before anything starts a thread.
    enterPrivateMountNamespace(&namespaceRefusal);
    QCoreApplication app(argc, argv);
    TestAtomicFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atomicfile.moc"
