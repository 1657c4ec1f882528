#include "config.h"
#include "project.h"
#include "projectfile.h"
#include "signalstrengths.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// A writer process saving a large project over the engineer's file is killed at
// points spread over its saves; the file must always be the old one or the new one,
// whole.
class TestProjectSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWriterNeverLeavesAPartialFile();
};

static const int writerMeasurements = 5000;
static const int rounds = 12;

static void fillProject(Project &project, const QString &testedBy, int measurements)
{
    project.create();
    project.firstConfig()->setTestedBy(testedBy);
    addSignalStrengths(project, measurements);
}

// The writer: saves a reference copy, says "ready", then saves over the file until killed.
static int keepSaving(const QString &fileName)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Project project;
    fillProject(project, "writer", writerMeasurements);
    if (!project.save(fileName + ".reference"))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        if (!project.save(fileName))
            return 3;
    }
}

static QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TestProjectSaveKill::initTestCase()
{
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Sitrova");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

void TestProjectSaveKill::killedWriterNeverLeavesAPartialFile()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("ward.svProject");

    // How long one save of the writer's project takes here, to spread the kills over it.
    QElapsedTimer timer;
    {
        Project probe;
        fillProject(probe, "probe", writerMeasurements);
        timer.start();
        QVERIFY(probe.save(dir.filePath("probe.svProject")));
    }
    const qint64 saveMs = qMax<qint64>(timer.elapsed(), 20);

    Project original;
    fillProject(original, "original", 50);
    QVERIFY(original.save(fileName));
    const QByteArray originalBytes = contents(fileName);

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u, one save %lld ms", seed, saveMs);
    QRandomGenerator random(seed);
    int stillOriginal = 0;
    int replaced = 0;
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--keep-saving", fileName});
        QVERIFY(writer.waitForStarted());
        QVERIFY2(writer.waitForReadyRead(60000), writer.readAllStandardError().constData());
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));

        // Rounds walk from the start of the first save to the end of the second.
        const qint64 delay = round * 2 * saveMs / rounds + random.bounded(int(saveMs / 4) + 1);
        QThread::msleep(quint64(delay));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray now = contents(fileName);
        const QByteArray reference = contents(fileName + ".reference");
        QVERIFY(!reference.isEmpty());
        if (now == originalBytes)
            ++stillOriginal;
        else if (now == reference)
            ++replaced;
        else
            QFAIL(qPrintable(QStringLiteral("round %1 (%2 ms): the file is neither the old nor the new one (%3 bytes)")
                                 .arg(round).arg(delay).arg(now.size())));
        Project read;
        QVERIFY(read.open(fileName));

        // Start the next round from the old file again.
        QFile::remove(fileName);
        QFile restore(fileName);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(originalBytes);
    }
    qInfo("old file kept %d times, new file complete %d times", stillOriginal, replaced);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--keep-saving") == 0) {
        QGuiApplication app(argc, argv);
        return keepSaving(QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    TestProjectSaveKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectsave_kill.moc"
