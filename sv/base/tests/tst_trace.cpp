/*
 * Checks the trace macros and the debug log together, with Qt's message handler as the meeting
 * point. init() installs capture() and sets the level to 1, so a traced line lands in `captured`,
 * where the format and level tests read it. Most of the log tests take capture() out again, trace
 * between installDebugLog() and removeDebugLog(), then read the file back. The handler, SV_DEBUG,
 * `captured` and `traceLevel` are shared by all tests, so a test restores what it changes or
 * leaves that to init() and cleanup().
 */
#include "debuglog.h"
#include "trace.h"

#include <QTemporaryDir>
#include <QtTest>

// The macros test whatever `traceLevel` is in scope, so the name must stay; levels() changes it to
// steer them.
static int traceLevel = 1;
static QStringList captured;

// Appends without a lock, so it must not be installed while another thread traces.
static void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

// A file that cannot be opened gives an empty list, which fails the callers' line counts.
static QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

class TestTrace : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        captured.clear();
        traceLevel = 1;
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void lineFormat()
    {
        SV_TRACE_DEBUG << QStringLiteral("bridge3") << "state" << 3;
        SV_TRACE_WARNING << QStringLiteral("bridge3") << "refused";
        SV_TRACE_ERROR << QStringLiteral("bridge3") << "failed";
        QCOMPARE(captured.size(), 3);
        // A streamed QString comes out in quotes and a char literal bare, hence "bridge3" beside
        // state. The macros pass __FILE__, which gives TST_TRACE here.
        const QString time = R"(^T\d\d:\d\d:\d\d\.\d{3} TST_TRACE )";
        QVERIFY2(QRegularExpression(time + R"("bridge3" state 3$)").match(captured[0]).hasMatch(),
                 qPrintable(captured[0]));
        QVERIFY2(QRegularExpression(time + R"(WARNING: "bridge3" refused$)").match(captured[1]).hasMatch(),
                 qPrintable(captured[1]));
        QVERIFY2(QRegularExpression(time + R"(ERROR: "bridge3" failed$)").match(captured[2]).hasMatch(),
                 qPrintable(captured[2]));
    }

    void sourceNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("folders and extension") << "/src/sv/model/devicebridge.cpp" << "DEVICEBRIDGE";
        QTest::newRow("header") << "ambprotocol.h" << "AMBPROTOCOL";
        QTest::newRow("plain name") << "SITROVA" << "SITROVA";
    }
    void sourceNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(traceSourceName(path.toLocal8Bit().constData()), name);
    }

    void levels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("1") << 1 << QStringList{"debug", "warning", "error"};
        QTest::newRow("0") << 0 << QStringList{"warning", "error"};
        QTest::newRow("-1") << -1 << QStringList{"error"};
        QTest::newRow("-2") << -2 << QStringList{};
    }
    void levels()
    {
        QFETCH(int, level);
        QFETCH(QStringList, kept);
        traceLevel = level;
        SV_TRACE_DEBUG << "debug";
        SV_TRACE_WARNING << "warning";
        SV_TRACE_ERROR << "error";
        QStringList seen;
        // The last word is the traced text: "T10:20:30.456 TST_TRACE WARNING: warning" gives
        // "warning".
        for (const QString &line : captured)
            seen << line.section(' ', -1).remove('"');
        QCOMPARE(seen, kept);
    }

    void debugLogCopiesEveryLineAndEndsWithFinished()
    {
        qInstallMessageHandler(nullptr);
        QTemporaryDir logs;
        // With SV_DEBUG unset the log goes to sv-debug.log in the folder passed in.
        qunsetenv("SV_DEBUG");
        installDebugLog(logs.path(), "1.2.0");
        const QString path = logs.filePath("sv-debug.log");
        QCOMPARE(debugLogPath(), path);
        SV_TRACE_WARNING << "from the test";
        removeDebugLog();
        QVERIFY(debugLogPath().isEmpty());
        // Traced with the log closed, so it must not raise the count of three below.
        SV_TRACE_DEBUG << "after closing";

        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(R"(SITROVA started, version "1.2.0")"));
        QVERIFY(lines[1].endsWith(R"(TST_TRACE WARNING: from the test)"));
        QVERIFY(lines[2].endsWith("SITROVA finished"));
    }

    void debugLogNamedBySvDebug()
    {
        qInstallMessageHandler(nullptr);
        QTemporaryDir logs, elsewhere;
        const QString named = elsewhere.filePath("mine.log");
        qputenv("SV_DEBUG", named.toLocal8Bit());
        installDebugLog(logs.path(), "1.2.0");
        removeDebugLog();
        // Unset before the checks, because a failing QVERIFY or QCOMPARE returns at once and would
        // leave the variable to later tests.
        qunsetenv("SV_DEBUG");
        QVERIFY(!QFile::exists(logs.filePath("sv-debug.log")));
        QCOMPARE(readLines(named).size(), 2);
    }

    void unopenableDebugLogLeavesTracesOnTheDefaultOutput()
    {
        qputenv("SV_DEBUG", "/nonexistent-folder/sv-debug.log");
        installDebugLog(QDir::tempPath(), "1.2.0");
        qunsetenv("SV_DEBUG");
        QVERIFY(debugLogPath().isEmpty());
        // capture() is still installed here, so `captured` receives the lines that found no file:
        // the open failure first, then the start line.
        QCOMPARE(captured.size(), 2);
        QVERIFY(captured[0].contains("unable to open log file:"));
        QVERIFY(captured[1].contains("started, version"));
        SV_TRACE_DEBUG << "still traced";
        QCOMPARE(captured.size(), 3);
        removeDebugLog();
    }

    void workerLinesNeverWriteIntoAClosedLog()
    {
        qInstallMessageHandler(nullptr);
        QTemporaryDir logs;
        qputenv("SV_DEBUG", logs.filePath("race.log").toLocal8Bit());
        installDebugLog(logs.path(), "1.2.0");
        qunsetenv("SV_DEBUG");
        QAtomicInt stop;
        QThread *writer = QThread::create([&] {
            while (!stop.loadAcquire())
                SV_TRACE_DEBUG << "worker line";
        });
        writer->start();
        QTest::qWait(20);
        // Closed while the writer may still be tracing; `stop` is set only afterwards, or there
        // would be no overlap to test.
        removeDebugLog();
        stop.storeRelease(1);
        // The lambda holds `stop` by reference, so the thread has to end before this function
        // returns.
        QVERIFY(writer->wait(5000));
        delete writer;
        const QStringList lines = readLines(logs.filePath("race.log"));
        // Only the start and finish lines are certain; the number of worker lines between them
        // depends on timing.
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.last().endsWith("SITROVA finished"));
    }
};

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
