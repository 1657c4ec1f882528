/*
 * Checks how Runner starts, restarts, reports on and ends the agent's launcher. Most tests use a
 * shell script written into a temporary folder in place of the launcher; it appends a line to a
 * file at each start, and the tests poll that file while the event loop lets the runner work.
 * Notices travel through the installed router to one shared Notifications object, which each test
 * watches with a spy of its own. Two tests near the end run the real programs instead, and the
 * last checks where the launcher is looked for.
 */
#include "base/notice.h"
#include "base/portprobe.h"
#include "liveagents.h"
#include "runner.h"
#include "scriptedpeer.h"
#include "testsupport/daskelprocess.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// One start of the stand-in launcher, as its script recorded it.
struct LauncherStart
{
    // The shell's own process id. For the script that stays it is also the id of the sleep, which
    // takes over the shell's process.
    qint64 pid = 0;
    qint64 nanoseconds = 0; // the script's own clock
    QString standardOutput; // where its standard output goes
    QStringList arguments;
};

// The launcher as the runner sees it: a script that records every start, then
// stays, exits at once, crashes, or ignores the request to terminate.
class StandInLauncher
{
public:
    enum Behaviour { Stays, Exits, Crashes, IgnoresTerminate, CannotStart };

    // Writes the script at once, so the launcher is ready to run when the constructor returns. The
    // folder belongs to the caller and has to outlive this object.
    StandInLauncher(const QTemporaryDir &dir, Behaviour behaviour)
        : m_path(dir.filePath("sv-agent")), m_record(dir.filePath("starts.txt")), m_endRecord(dir.filePath("ends.txt"))
    {
        // With an interpreter that does not exist, the file is there and executable but the system
        // refuses to run it, which is how a failed start is brought about.
        QString script = behaviour == CannotStart ? "#!/nonexistent/interpreter\n" : "#!/bin/sh\n";
        // Writes one line per start, such as 4711|1700000000000000000|/dev/null|--port 18100
        // --start. Inside $(...) standard output is a pipe, but $$ is still the id of the main
        // shell, so readlink finds the script's real output. QString::arg() replaces only %1 and
        // leaves %s and %N to the shell.
        script += QString("printf '%s|%s|%s|%s\\n' $$ $(date +%s%N) $(readlink /proc/$$/fd/1) "
                          "\"$*\" >> '%1'\n").arg(m_record);
        switch (behaviour) {
        // exec puts sleep in the place of the shell under the same process id. A terminate request
        // therefore hits the sleep directly and leaves no child behind.
        case Stays: script += "exec sleep 600\n"; break;
        // The end is noted just before the exit, so a pause measured from it is never shorter than
        // the one the runner really made.
        case Exits: script += QString("date +%s%N >> '%1'\nexit 0\n").arg(m_endRecord); break;
        // The shell kills itself with the signal, so the runner sees a crash and not an exit code.
        case Crashes: script += "kill -SEGV $$\n"; break;
        // The short sleeps inherit the ignored signal. Once the shell is killed, the last of them
        // ends by itself within about 50 ms.
        case IgnoresTerminate: script += "trap '' TERM\nwhile :; do sleep 0.05; done\n"; break;
        case CannotStart: break;
        }
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        // Closing writes out the buffered text, so the script is complete before it is made
        // executable and run.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_path; }

    // Reads the file anew on each call and gives an empty list before the first start, so it can
    // be polled.
    QList<LauncherStart> starts() const
    {
        QList<LauncherStart> result;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            // A start without arguments still has four fields, the last one empty. A line that is
            // only partly written has fewer and is left for the next poll.
            const QStringList fields = line.split('|');
            if (fields.size() != 4)
                continue;
            LauncherStart start;
            start.pid = fields.at(0).toLongLong();
            start.nanoseconds = fields.at(1).toLongLong();
            start.standardOutput = fields.at(2);
            // The script joined the arguments with spaces, so an argument that itself contains a
            // space would come back as two.
            start.arguments = fields.at(3).split(' ', Qt::SkipEmptyParts);
            result << start;
        }
        return result;
    }

    // When each run of a launcher that exits ended, on the same clock as its starts.
    QList<qint64> ends() const
    {
        QList<qint64> result;
        QFile file(m_endRecord);
        if (file.open(QIODevice::ReadOnly)) {
            // The text ends in a newline, so the split leaves an empty last piece, which must not
            // be counted as an end.
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    result << line.toLongLong();
        }
        return result;
    }

private:
    QString m_path;
    QString m_record;
    // Written only by the script that exits, so ends() stays empty for the other behaviours.
    QString m_endRecord;
};

// Starts the runner on the stand-in and waits for the launcher's first start.
static bool startFirst(Runner &runner, const StandInLauncher &launcher)
{
    runner.setLauncherPath(launcher.path());
    runner.start();
    // Asks for exactly one start: a launcher that was started twice before the first look makes
    // this fail as well.
    return QTest::qWaitFor([&] { return launcher.starts().size() == 1; }, 5000);
}

// A process that has ended but was not yet collected by its parent counts as gone.
static bool processExists(qint64 pid)
{
    // A zombie still has its /proc entry; its state letter is Z.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The line reads like "42 (name) S 1 ...", and the name may itself hold spaces and brackets.
    // The last closing bracket is therefore the safe mark, and the state letter stands two
    // characters after it.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

class TestRunner : public QObject
{
    Q_OBJECT

    static QString realLauncher() { return QStringLiteral(SV_BIN_DIR "/sv-agent"); }

    // Declared before the router, which takes its address; members are built in this order and
    // destroyed in reverse.
    Notifications m_gui;
    NoticeRouter m_router{&m_gui};

    // Gives the messages in the order they were sent, so comparing with a list checks their number
    // and order too.
    QStringList noticeTexts(const QSignalSpy &spy)
    {
        QStringList texts;
        for (const QList<QVariant> &arguments : spy)
            texts << arguments.at(0).value<Notice>().message();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Installed once for all tests. As they share m_gui, a test counts only the notices sent
        // after it made its spy.
        m_router.install();
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no server") << "" << "" << QStringList{"--port", "18100", "--start"};
        QTest::newRow("server without port")
            << "10.1.2.3" << "" << QStringList{"--port", "18100", "-z", "10.1.2.3:18100", "--start"};
        QTest::newRow("server and port")
            << "repo.example" << "18300"
            << QStringList{"--port", "18100", "-z", "repo.example:18300", "--start"};
        QTest::newRow("port alone") << "" << "18300" << QStringList{"--port", "18100", "--start"};
    }
    void arguments()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Stays);
        Runner runner;
        runner.setLauncherPath(launcher.path());
        runner.restart(address, port); // not running: starts it
        QTRY_COMPARE(launcher.starts().size(), 1);
        QCOMPARE(launcher.starts().at(0).arguments, expected);
        // The runner's own account of the arguments has to match what the script really received.
        QCOMPARE(runner.launcherArguments(), expected);
        // Its output is not collected.
        QCOMPARE(launcher.starts().at(0).standardOutput, QStringLiteral("/dev/null"));
    }

    void startWhileRunningDoesNothing()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Stays);
        Runner runner;
        QVERIFY(startFirst(runner, launcher));
        runner.start();
        // Leaves a wrongly started second launcher time to record itself before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(launcher.starts().size(), 1);
    }

    void aLauncherThatKeepsEndingIsStartedAgainAfterGrowingPauses()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Exits);
        Runner runner;
        runner.setLauncherPath(launcher.path());
        // A launcher that ran as long as the longest pause starts over from the first:
        // the longest pause is long enough that no run of the stand-in takes as long.
        runner.setRestartDelays(100, 800);
        runner.start();
        // Six starts enclose the five pauses checked below. With pauses of 2.3 seconds in all, the
        // time limit is generous for a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(launcher.starts().size(), 6, 30000);
        const QList<LauncherStart> starts = launcher.starts();
        const QList<qint64> ends = launcher.ends();
        // The sixth run may not have noted its end yet, so only five ends are certain.
        QVERIFY(ends.size() >= 5);
        // Each pause runs from the launcher's own end to its next start, and is never
        // shorter than promised, however busy the machine.
        const QList<int> pauses{100, 200, 400, 800, 800};
        for (int i = 0; i < pauses.size(); ++i) {
            // Start i + 1 follows end i; nanoseconds become whole milliseconds. An end at
            // 5,000,000,000 and a start at 5,203,000,000 give 203 ms, enough for a promised pause
            // of 200.
            const qint64 pause = (starts.at(i + 1).nanoseconds - ends.at(i)) / 1000000;
            QVERIFY2(pause >= pauses.at(i), qPrintable(QString("start %1 after %2 ms").arg(i + 1).arg(pause)));
            QCOMPARE(starts.at(i + 1).arguments, starts.at(0).arguments);
        }
        // The pause stops growing at the longest: doubled once more, it would be 1600 ms.
        const qint64 last = (starts.at(5).nanoseconds - ends.at(4)) / 1000000;
        QVERIFY2(last < 1600, qPrintable(QString("start 5 after %1 ms").arg(last)));
    }

    void restartWhileRunningStartsAgainAtOnceWithTheNewServer()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Stays);
        Runner runner;
        const QString port = QString::number(unusedUdpPort()); // a held port would be told
        runner.setAgentPort(port);
        // The pauses are far longer than the 5 seconds allowed below, so a restart that went
        // through the normal pause would fail the test.
        runner.setRestartDelays(20000, 60000);
        QVERIFY(startFirst(runner, launcher));
        const qint64 firstPid = launcher.starts().at(0).pid;
        QSignalSpy notices(&m_gui, &Notifications::notify);
        runner.restart("10.0.0.5", "");
        QTRY_COMPARE_WITH_TIMEOUT(launcher.starts().size(), 2, 5000);
        // The old launcher has to be gone by the time the new one has recorded its start, so that
        // two never run side by side.
        QVERIFY(!processExists(firstPid));
        QCOMPARE(launcher.starts().at(1).arguments,
                 (QStringList{"--port", port, "-z", "10.0.0.5:18100", "--start"}));
        // Later restarts keep the stored server; an empty argument leaves it.
        runner.restart("", "18222");
        QTRY_COMPARE_WITH_TIMEOUT(launcher.starts().size(), 3, 5000);
        QCOMPARE(launcher.starts().at(2).arguments,
                 (QStringList{"--port", port, "-z", "10.0.0.5:18222", "--start"}));
        // The stand-in dies of the signal; a termination asked for is not reported.
        QCOMPARE(notices.count(), 0);
    }

    void destructionTerminatesTheLauncherWithoutRestart()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Stays);
        // Made with new so that the test decides when the destructor runs and can time it.
        auto *runner = new Runner;
        runner->setAgentPort(QString::number(unusedUdpPort())); // a held port would be told
        // With a pause of only 10 ms, a restart that was wrongly planned would show within the 200
        // ms wait below.
        runner->setRestartDelays(10, 10);
        QVERIFY(startFirst(*runner, launcher));
        const qint64 pid = launcher.starts().at(0).pid;
        QSignalSpy notices(&m_gui, &Notifications::notify);
        QElapsedTimer clock;
        clock.start();
        delete runner;
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!processExists(pid));
        QTest::qWait(200);
        QCOMPARE(launcher.starts().size(), 1);
        QCOMPARE(notices.count(), 0);
    }

    void destructionWaitsNoLongerThanTheShutdownWait()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::IgnoresTerminate);
        auto *runner = new Runner;
        runner->setShutdownWait(500);
        QVERIFY(startFirst(*runner, launcher));
        const qint64 pid = launcher.starts().at(0).pid;
        QElapsedTimer clock;
        clock.start();
        delete runner;
        const qint64 waited = clock.elapsed();
        // The lower bound shows that the destructor really waited for the launcher, with 50 ms of
        // slack for timers. The upper one shows that it gave up instead of waiting for a process
        // that never obeys.
        QVERIFY2(waited >= 450 && waited < 5000, qPrintable(QString::number(waited)));
        // The process may vanish slightly after the destructor has returned, so this is polled and
        // not checked once.
        QTRY_VERIFY(!processExists(pid));
    }

    void processErrorNotices_data()
    {
        // Stored as int, which needs no metatype registration; the test casts it back to
        // QProcess::ProcessError.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("FailedToStart") << int(QProcess::FailedToStart) << "Sitrova Daskel failed to start.";
        QTest::newRow("Crashed") << int(QProcess::Crashed)
                                 << "Sitrova Daskel crashed some time after starting successfully.";
        QTest::newRow("Timedout") << int(QProcess::Timedout) << "An operation timed out with Sitrova Daskel.";
        QTest::newRow("ReadError") << int(QProcess::ReadError)
                                   << "An error occurred when attempting to read from Sitrova Daskel.";
        QTest::newRow("WriteError") << int(QProcess::WriteError)
                                    << "An error occurred when attempting to write to Sitrova Daskel.";
        QTest::newRow("UnknownError") << int(QProcess::UnknownError)
                                      << "An unknown error occurred running Sitrova Daskel.";
    }
    void processErrorNotices()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        Runner runner;
        runner.setAgentPort(QString::number(unusedUdpPort())); // a held port would be told
        QSignalSpy notices(&m_gui, &Notifications::notify);
        // Calls the handler by name, so no process has to fail in each of these ways.
        // invokeMethod() returns false if no such slot with this argument type exists. Runner
        // lives in this thread, so the handler has finished when the call returns and the notices
        // can be compared at once.
        QVERIFY(QMetaObject::invokeMethod(&runner, "handleError",
                                          Q_ARG(QProcess::ProcessError, QProcess::ProcessError(error))));
        QCOMPARE(noticeTexts(notices), QStringList{text});
        QCOMPARE(int(notices.at(0).at(0).value<Notice>().types()), int(Notice::Info));
    }

    void aLauncherThatCannotStartIsReportedAndNotTriedAgain()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::CannotStart);
        Runner runner;
        runner.setAgentPort(QString::number(unusedUdpPort())); // a held port would be told
        runner.setLauncherPath(launcher.path());
        runner.setRestartDelays(10, 10);
        QSignalSpy notices(&m_gui, &Notifications::notify);
        // The script never gets to run and so cannot record anything. The process's own started
        // signal is watched in its place, connected before start() so that nothing is missed.
        QSignalSpy started(runner.process(), &QProcess::started);
        runner.start();
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(noticeTexts(notices), QStringList{"Sitrova Daskel failed to start."});
        // Thirty times the restart pause: a second attempt would have brought a second notice by
        // now.
        QTest::qWait(300);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(started.count(), 0);
    }

    void aCrashIsReportedAndTheLauncherStartedAgain()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Crashes);
        Runner runner;
        runner.setAgentPort(QString::number(unusedUdpPort())); // a held port would be told
        runner.setLauncherPath(launcher.path());
        runner.setRestartDelays(50, 50);
        QSignalSpy notices(&m_gui, &Notifications::notify);
        runner.start();
        // The second start shows that a crash, unlike a failed start, leads to another try.
        QTRY_VERIFY(launcher.starts().size() >= 2);
        QVERIFY(notices.count() >= 1);
        QCOMPARE(noticeTexts(notices).first(),
                 QStringLiteral("Sitrova Daskel crashed some time after starting successfully."));
    }

    // The real sv-agent with the real daskel, on ports of the test's own.
    // An agent left running holds the port: the start says so once, and still starts
    // the launcher, whose window tells it too.
    void aHeldAgentPortIsToldOnce()
    {
        QTemporaryDir dir;
        StandInLauncher launcher(dir, StandInLauncher::Exits);
        QUdpSocket stale;
        // Holds the port until the end of the test, so it is taken at each of the launcher's
        // starts.
        QVERIFY(stale.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        Runner runner;
        runner.setAgentPort(QString::number(stale.localPort()));
        runner.setLauncherPath(launcher.path());
        runner.setRestartDelays(50, 50);
        QSignalSpy notices(&m_gui, &Notifications::notify);
        runner.start();
        // Three starts are awaited so that a notice repeated on a restart would show up in the
        // list below.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.starts().size() >= 3, 10000);
        QCOMPARE(noticeTexts(notices), QStringList{heldAgentPortText(stale.localPort())});
        QCOMPARE(int(notices.at(0).at(0).value<Notice>().types()), int(Notice::Info));
    }

    void theRealLauncherRunsTheAgentAndEndsItWhenDeleted()
    {
        if (!DaskelProcess::isBuilt() || !QFileInfo(realLauncher()).isExecutable())
            QSKIP("daskel or sv-agent is not built");
        // A port of its own keeps the test away from an agent that already runs on this machine.
        const quint16 port = unusedUdpPort();
        auto *runner = new Runner;
        runner->setLauncherPath(realLauncher());
        runner->setAgentPort(QString::number(port));
        QSignalSpy notices(&m_gui, &Notifications::notify);
        runner->start();
        QVERIFY(!LiveAgents::statusName(port).isEmpty());
        QCOMPARE(LiveAgents::daskelProcesses(port).size(), 1);
        // Taken now, because the process object is gone once the runner is deleted.
        const qint64 launcherPid = runner->process()->processId();
        QCOMPARE(LiveAgents::arguments(launcherPid),
                 (QStringList{realLauncher(), "--port", QString::number(port), "--start"}));
        // Deleting the runner has to end the launcher and also the daskel that the launcher
        // started.
        delete runner;
        QVERIFY(!processExists(launcherPid));
        QVERIFY(LiveAgents::daskelProcesses(port).isEmpty());
        QCOMPARE(notices.count(), 0);
    }

    void restartingTheRealLauncherHandsItTheServer()
    {
        if (!DaskelProcess::isBuilt() || !QFileInfo(realLauncher()).isExecutable())
            QSKIP("daskel or sv-agent is not built");
        QTemporaryDir dir;
        QList<quint16> ports;
        // unusedUdpPort() knows nothing of earlier results here, so repeated ports are dropped
        // until four different ones are found.
        while (ports.size() < 4) {
            const quint16 port = unusedUdpPort();
            if (!ports.contains(port))
                ports << port;
        }
        const quint16 port = ports.at(0), serverPort = ports.at(1);
        QProcess server;
        QVERIFY(LiveAgents::startServer(server, serverPort, ports.at(2), dir.filePath("server.log")));
        // Set in the test's own environment, which the launcher and its agent inherit, so it has
        // to come before the runner starts. It is removed again at the end so that later tests do
        // not inherit it.
        qputenv("DASKEL_REPOS_PORT", QByteArray::number(ports.at(3)));
        auto *runner = new Runner;
        runner->setLauncherPath(realLauncher());
        runner->setAgentPort(QString::number(port));
        runner->start();
        QVERIFY(!LiveAgents::statusName(port).isEmpty());
        const qint64 firstLauncher = runner->process()->processId();
        const QList<qint64> firstAgents = LiveAgents::daskelProcesses(port);
        QCOMPARE(firstAgents.size(), 1);

        runner->restart("127.0.0.1", QString::number(serverPort));
        // processId() is 0 while no process runs, which also differs from the first launcher. The
        // check for Running makes sure that the new launcher is up.
        QTRY_VERIFY_WITH_TIMEOUT(runner->process()->processId() != firstLauncher
                                     && runner->process()->state() == QProcess::Running, 30000);
        QVERIFY(!processExists(firstLauncher));
        // The first agent must be gone as well, or it would still hold the port that the new one
        // needs.
        QVERIFY(!processExists(firstAgents.first()));
        QVERIFY(!LiveAgents::statusName(port).isEmpty());
        QCOMPARE(LiveAgents::daskelProcesses(port).size(), 1);
        // The list begins with the path of the program itself, followed by what the runner passed.
        QCOMPARE(LiveAgents::arguments(runner->process()->processId()),
                 (QStringList{realLauncher(), "--port", QString::number(port), "-z",
                              QStringLiteral("127.0.0.1:%1").arg(serverPort), "--start"}));

        // Ending the launcher signs its agent off from that server.
        delete runner;
        QVERIFY(LiveAgents::daskelProcesses(port).isEmpty());
        auto serverLog = [&] {
            QFile log(dir.filePath("server.log"));
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        // The server writes this line on its own time after the agent has signed off, so the log
        // is polled. For the same reason the server is stopped only afterwards.
        QTRY_VERIFY(serverLog().contains("Removing entry with id"));
        DaskelProcess::stop(server);
        qunsetenv("DASKEL_REPOS_PORT");
    }

    void launcherPath()
    {
        QTemporaryDir root;
        QDir dir(root.path());
        // Creates the folders on the way and an executable or plain file. The content does not
        // matter, as nothing here is run.
        auto makeProgram = [&](const QString &path, bool executable) {
            dir.mkpath(QFileInfo(dir.filePath(path)).path());
            QFile file(dir.filePath(path));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                | (executable ? QFile::ExeOwner : QFile::Permissions()));
        };
        makeProgram("beside/sv-agent", true);
        makeProgram("tree/sv/release/sitrova", true);
        makeProgram("tree/agent/release/sv-agent", true);
        makeProgram("tree/sv/debug/sitrova", true);
        makeProgram("cmake/bin/sv-agent", true);
        dir.mkpath("cmake/tests");
        makeProgram("notexec/sv-agent", false);
        dir.mkpath("nothing/release");
        // Folders usually carry execute permission too, so this checks that permission alone is
        // not enough.
        dir.mkpath("tree/agent/debug/sv-agent"); // a folder, not a program

        // The launcher is found in the given folder itself, in the matching build folder of the
        // neighbouring agent tree, or in a bin folder beside the given one.
        QCOMPARE(agentLauncherPath(dir.filePath("beside")), dir.filePath("beside/sv-agent"));
        QCOMPARE(agentLauncherPath(dir.filePath("tree/sv/release")),
                 dir.filePath("tree/agent/release/sv-agent"));
        // The debug build finds only a folder under that name and gives an empty path; it does not
        // fall back to the release launcher in the same tree.
        QCOMPARE(agentLauncherPath(dir.filePath("tree/sv/debug")), QString());
        QCOMPARE(agentLauncherPath(dir.filePath("cmake/tests")), dir.filePath("cmake/bin/sv-agent"));
        // A file without execute permission counts as not found, so the result is empty and not a
        // path that would fail to start.
        QCOMPARE(agentLauncherPath(dir.filePath("notexec")), QString());
        QCOMPARE(agentLauncherPath(dir.filePath("nothing/release")), QString());
    }
};

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
