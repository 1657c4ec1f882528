/*
 * Tests the way of a notice from the streamed text through the router to the Notifications object
 * and on into the log file. Each routing test sets up its own Notifications object and router, and
 * the router has to be installed before anything is streamed. Notices from the test's own thread
 * arrive before the statement ends, while those from a worker need the event loop to run. The log
 * tests read the file back and count its lines.
 */
#include "notice.h"
#include "noticelogger.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestNotices : public QObject
{
    Q_OBJECT

    QStringList logLines(const QString &path)
    {
        QFile file(path);
        // A missing file counts as no lines, so a test can expect 0 for a log that was never
        // opened.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void kindsCarryTheirFlags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("types");
        QTest::addColumn<QString>("category");
        QTest::newRow("Info") << 0 << 1 << QString();
        QTest::newRow("Warning") << 1 << 2 << QString();
        QTest::newRow("Error") << 2 << 4 << QString();
        QTest::newRow("Completed") << 3 << 8 << QString();
        // Strong and Error: 16 + 4 = 20.
        QTest::newRow("StrongError") << 4 << 20 << QString();
        // Once, Strong and Warning: 32 + 16 + 2 = 50.
        QTest::newRow("StrongWarning") << 5 << 50 << QStringLiteral("HasDotNet");
    }
    void kindsCarryTheirFlags()
    {
        QFETCH(int, kind);
        QFETCH(int, types);
        QFETCH(QString, category);
        Notifications gui;
        NoticeRouter router(&gui);
        // The router's destructor takes it out again, so no row leaves a dangling router to the
        // next.
        router.install();
        QSignalSpy spy(&gui, &Notifications::notify);
        switch (kind) {
        // The temporary dies at the end of its statement and posts there, so the spy holds the
        // notice without any event loop.
        case 0: Info() << "text " << 1; break;
        case 1: Warning() << "text " << 1; break;
        case 2: Error() << "text " << 1; break;
        case 3: Completed() << "text " << 1; break;
        case 4: StrongError() << "text " << 1; break;
        case 5: StrongWarning(category) << "text " << 1; break;
        }
        QCOMPARE(spy.count(), 1);
        const Notice notice = spy.at(0).at(0).value<Notice>();
        QCOMPARE(int(notice.types()), types);
        QCOMPARE(notice.category(), category);
        QCOMPARE(notice.message(), QStringLiteral("text 1"));
        QCOMPARE(notice.isStrong(), bool(types & Notice::Strong));
        QCOMPARE(notice.isOnce(), bool(types & Notice::Once));
        QVERIFY(qAbs(notice.when().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void noticeFromAnotherThreadArrivesOnceAndIsLoggedOnce()
    {
        QTemporaryDir logs;
        Notifications gui;
        NoticeRouter router(&gui);
        router.install();
        NoticeLogger logger(logs.path());
        logger.addSource(&gui);
        QSignalSpy spy(&gui, &Notifications::notify);
        QThread *receivedIn = nullptr;
        connect(&gui, &Notifications::notify, this,
                [&] { receivedIn = QThread::currentThread(); });

        QThread *worker = QThread::create([] { Error() << "Project was not saved (" << "disk full" << ")"; });
        worker->start();
        // The worker has queued the notice by the time it ends. The event belongs to gui, so it
        // outlives the relay, which is deleted with the thread.
        QVERIFY(worker->wait(5000));
        delete worker;

        // Runs the event loop until the queued notice is delivered.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(receivedIn, QThread::currentThread());
        // Handles events a little longer, so that a second delivery would show in the count.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);

        const QStringList lines = logLines(logs.filePath("sv-notice.log"));
        QCOMPARE(lines.size(), 1);
        // A local time in Qt::ISODate has neither milliseconds nor a zone suffix, so the tab
        // follows the seconds directly.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\tProject was not saved \(disk full\)$)")
                     .match(lines.at(0)).hasMatch(),
                 qPrintable(lines.at(0)));
    }

    void logFileChoice_data()
    {
        QTest::addColumn<bool>("setVariable");
        QTest::addColumn<bool>("empty");
        QTest::newRow("default") << false << false;
        QTest::newRow("SV_NOTICE set") << true << false;
        // An empty variable counts as unset, so the default file is expected.
        QTest::newRow("SV_NOTICE empty") << true << true;
    }
    void logFileChoice()
    {
        QFETCH(bool, setVariable);
        QFETCH(bool, empty);
        QTemporaryDir logs, elsewhere;
        const QString named = elsewhere.filePath("named.log");
        // Has to be settled before the first notice, because the logger reads the variable only
        // then.
        if (setVariable)
            qputenv("SV_NOTICE", empty ? QByteArray() : named.toLocal8Bit());
        else
            qunsetenv("SV_NOTICE");
        {
            NoticeLogger logger(logs.path());
            Notice notice;
            notice.setWhen(QDateTime::currentDateTime());
            notice.setMessage("first");
            logger.logNotice(notice); // opens the default file on first use
        }
        // Keeps the setting from reaching later tests.
        qunsetenv("SV_NOTICE");
        const bool toNamed = setVariable && !empty;
        // Both files are counted, so a line in the wrong one, or in both, fails.
        QCOMPARE(logLines(named).size(), toNamed ? 1 : 0);
        QCOMPARE(logLines(logs.filePath("sv-notice.log")).size(), toNamed ? 0 : 1);
    }

    void lineBreaksBecomeBlanksInTheLogOnly()
    {
        QTemporaryDir logs;
        Notifications gui;
        NoticeRouter router(&gui);
        router.install();
        NoticeLogger logger(logs.path());
        logger.addSource(&gui);
        QSignalSpy spy(&gui, &Notifications::notify);
        // The pair \r\n must give one blank, not two, which is why the logger replaces it before
        // the single characters.
        Warning() << "first line\nsecond line\r\nthird";
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Notice>().message(),
                 QStringLiteral("first line\nsecond line\r\nthird"));
        // The logger was called directly and flushes after each notice, so the file can be read at
        // once.
        const QStringList lines = logLines(logs.filePath("sv-notice.log"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith("\tfirst line second line third"));
    }

    void setFileNameEmptiesAnExistingFile()
    {
        QTemporaryDir logs;
        const QString path = logs.filePath("old.log");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale\n");
        // Puts the old line on disk before the logger opens the same path.
        old.close();
        NoticeLogger logger(logs.path());
        logger.setFileName(path);
        Notice notice;
        notice.setMessage("fresh");
        notice.setWhen(QDateTime::currentDateTime());
        logger.logNotice(notice);
        const QStringList lines = logLines(path);
        // Two lines here would mean that the old content had survived.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith("\tfresh"));
    }
};

// Creates an application object, which the event handling in the thread test needs.
QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
