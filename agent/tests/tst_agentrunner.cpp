/*
 * Drives a real runner against a scripted agent and compares what reaches the outside: recorded
 * arguments, emitted signals, files and process states. A typical test starts the runner, waits
 * for the started signal and then for the script's own record, stops the runner and reads the
 * records. The tests share one settings file and one log folder on disk, which init clears. Where
 * a test has a folder, a script and a runner, they are declared in that order, so the runner is
 * destroyed first and its sign-off run still finds the script.
 */
#include "agentlocator.h"
#include "agentrunner.h"
#include "base/portprobe.h"
#include "launcheroptions.h"
#include "standindaskel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using svagent::Runner;

// The runner with a stand-in daskel: its command lines, logs, settings, signals and
// the sign-off run after a stop.
class TestAgentRunner : public QObject
{
    Q_OBJECT

    static QDateTime firstStart() { return QDateTime(QDate(2011, 3, 3), QTime(9, 5, 7)); }

    static QString logFolder()
    {
        // The last part is firstStart written as date, "T" and time without separators: 3 March
        // 2011, 09:05:07 becomes 20110303T090507. Change both together.
        return QDir::home().filePath(QStringLiteral("Norvane/sv-agent/20110303T090507"));
    }

    static QString settingsFile()
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Norvane/sv-agent.ini"));
    }

    // A UDP port nobody held a moment ago.
    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        // Port 0 lets the system choose. The socket closes on return, which frees the port for the
        // runner but no longer reserves it.
        probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        return probe.localPort();
    }

    // A runner on the stand-in, for a port that is free, whose log folder is named by
    // a clock that starts at 09:05:07 on 3 March 2011 and moves on a minute on every
    // reading.
    static std::unique_ptr<Runner> runnerOn(const StandInDaskel &daskel)
    {
        auto runner = std::make_unique<Runner>();
        runner->setPort(QString::number(freeUdpPort()));
        runner->setProgramFolder(daskel.folder());
        // The counter is shared because the clock function may be copied, and all copies must go
        // on counting from the same value. The first reading adds 0 seconds and gives the time in
        // logFolder; the second gives 09:06:07, so a folder named from a later reading would not
        // match.
        auto readings = std::make_shared<int>(0);
        runner->setClock([readings] { return firstStart().addSecs(60 * (*readings)++); });
        return runner;
    }

    // The runner's signals in the order they came, errors with their text.
    static QStringList *recordSignals(Runner &runner)
    {
        // The list belongs to the runner: it is deleted on destroyed, which QObject emits from its
        // own destructor, after the runner's destructor body has ended. Signals sent during that
        // body can therefore still be recorded, but a test must not use the pointer once its
        // runner is gone.
        auto *record = new QStringList;
        connect(&runner, &Runner::started, [record] { *record << "started"; });
        connect(&runner, &Runner::stopped, [record] { *record << "stopped"; });
        connect(&runner, &Runner::finished, [record] { *record << "finished"; });
        connect(&runner, &Runner::error, [record](const QString &text) { *record << "error: " + text; });
        connect(&runner, &QObject::destroyed, [record] { delete record; });
        return record;
    }

private slots:
    void init()
    {
        // Runs before each test function and each data row, so a runner starts from its defaults
        // and no log folder is left from the test before.
        QFile::remove(settingsFile());
        QDir(QDir::home().filePath(QStringLiteral("Norvane/sv-agent"))).removeRecursively();
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("hotSpotMode");
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<QString>("serverPort");
        QTest::addColumn<bool>("relayServer");
        QTest::addColumn<QStringList>("start");   // LOG stands for the log file
        QTest::addColumn<QStringList>("signOff"); // empty: no sign-off run

        // As the expected sign-off, an empty list means that stop must not cause such a run at
        // all, not that it has no arguments.
        const QStringList none;
        QTest::newRow("described") << "bench Daskel" << "19001" << false << "" << "18100" << false
                                   << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG"} << none;
        QTest::newRow("no description") << "" << "19001" << false << "" << "18100" << false
                                        << QStringList{"-a", "19001", "-L", "LOG"} << none;
        // The mode alone adds nothing: "-z" needs an address as well.
        QTest::newRow("hot spot without server") << "" << "19001" << true << "" << "18300" << false
                                                 << QStringList{"-a", "19001", "-L", "LOG"} << none;
        // An address without the mode leaves the start line unchanged, yet stop still signs off.
        // The sign-off therefore depends on the address and not on the mode.
        QTest::newRow("server without hot spot")
            << "bench Daskel" << "19001" << false << "10.0.0.9" << "18300" << false
            << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG"}
            << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG", "-u", "10.0.0.9:18300"};
        QTest::newRow("hot spot with server")
            << "bench Daskel" << "19001" << true << "10.0.0.9" << "18300" << false
            << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG", "-z", "10.0.0.9:18300"}
            << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG", "-u", "10.0.0.9:18300"};
        // An empty server port ends up as 18100 on both lines, so the address is passed with a
        // port in either case.
        QTest::newRow("hot spot, server port empty")
            << "" << "19001" << true << "repo.lab" << "" << false
            << QStringList{"-a", "19001", "-L", "LOG", "-z", "repo.lab:18100"}
            << QStringList{"-a", "19001", "-L", "LOG", "-u", "repo.lab:18100"};
        QTest::newRow("relay server") << "bench Daskel" << "19001" << false << "" << "18100" << true
                                      << QStringList{"-n", "bench Daskel", "-a", "19001", "-L", "LOG", "-y"}
                                      << none;
        // "-y" comes after "-z" and belongs to the start only; the sign-off line repeats the
        // description, port and log options and then has "-u" in place of both.
        QTest::newRow("relay server in hot spot mode")
            << "" << "19001" << true << "10.0.0.9" << "18300" << true
            << QStringList{"-a", "19001", "-L", "LOG", "-z", "10.0.0.9:18300", "-y"}
            << QStringList{"-a", "19001", "-L", "LOG", "-u", "10.0.0.9:18300"};
    }
    void commandLines()
    {
        QFETCH(QString, description);
        QFETCH(QString, port);
        QFETCH(bool, hotSpotMode);
        QFETCH(QString, serverAddress);
        QFETCH(QString, serverPort);
        QFETCH(bool, relayServer);
        QFETCH(QStringList, start);
        QFETCH(QStringList, signOff);
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        runner->setDescription(description);
        // Replaces the free port from runnerOn, because the expected lines contain the fixed
        // 19001. That UDP port has to be free on the machine, since a held port keeps the agent
        // from starting.
        runner->setPort(port);
        runner->setHotSpotMode(hotSpotMode);
        runner->setRepoServerAddr(serverAddress);
        runner->setRepoServerPort(serverPort);
        runner->setStartAsRepoServer(relayServer);
        QSignalSpy started(runner.get(), &Runner::started);
        runner->start();
        QVERIFY(started.wait());
        // The started signal only tells that the process exists; the script writes its record a
        // little later. Without this wait the arguments could be read too early, or stop could
        // kill the script before it has recorded anything.
        QVERIFY(daskel.waitForRuns(1));
        // The pattern is anchored, so just an argument that is exactly LOG is replaced, and a
        // description containing these letters would stay as it is.
        start.replaceInStrings(QRegularExpression("^LOG$"), logFolder() + "/sv-agent-1.log");
        QCOMPARE(daskel.starts().size(), 1);
        QCOMPARE(daskel.starts().at(0).arguments, start);
        // The runner never reads the agent's output.
        QCOMPARE(daskel.starts().at(0).standardOutput, QStringLiteral("/dev/null"));
        QCOMPARE(daskel.starts().at(0).standardError, QStringLiteral("/dev/null"));

        runner->stop();
        signOff.replaceInStrings(QRegularExpression("^LOG$"), logFolder() + "/sv-agent-1_unreg.log");
        // Read right after stop, without waiting: stop has to return only when the sign-off run
        // has ended, and this comparison relies on it.
        QCOMPARE(daskel.signOffs().size(), signOff.isEmpty() ? 0 : 1);
        if (!signOff.isEmpty())
            QCOMPARE(daskel.signOffs().at(0).arguments, signOff);
    }

    void logFolderAndNames()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QVERIFY(!QDir(logFolder()).exists());
        for (int run = 1; run <= 2; ++run) {
            QSignalSpy started(runner.get(), &Runner::started);
            runner->start();
            QVERIFY(started.wait());
            // Each round adds a start and a sign-off. Round 1 waits for 1 record; round 2 begins
            // with 2 and waits for the third.
            QVERIFY(daskel.waitForRuns(2 * run - 1));
            runner->stop();
        }
        QStringList logs;
        // The path is the argument right after "-L". The records come sorted by their four-digit
        // names, so the list shows the order in which the runs took place.
        for (const StandInDaskel::Run &run : daskel.runs())
            logs << run.arguments.at(run.arguments.indexOf("-L") + 1);
        // One folder for the launcher's run, named when the first log was needed.
        QCOMPARE(logs, (QStringList{logFolder() + "/sv-agent-1.log", logFolder() + "/sv-agent-1_unreg.log",
                                    logFolder() + "/sv-agent-2.log", logFolder() + "/sv-agent-2_unreg.log"}));
        QVERIFY(QDir(logFolder()).exists());
    }

    void settingsAreKeptForTheNextRun()
    {
        {
            // The inner block ends this runner's life before the file is opened, so the values
            // must have reached the disk by then. The first comparisons check the defaults, which
            // hold because init removed the file.
            Runner runner;
            QCOMPARE(runner.description(), QStringLiteral("%1 Daskel").arg(QHostInfo::localHostName()));
            QCOMPARE(runner.port(), QStringLiteral("18100"));
            QCOMPARE(runner.repoServerAddr(), QString());
            QCOMPARE(runner.repoServerPort(), QStringLiteral("18100"));
            // One "-z" value fills two settings: "repo.lab:18333" is split into the address and
            // the port, which are stored under separate keys.
            svagent::applyLauncherOptions(
                svagent::parseLauncherOptions({"sv-agent", "--port", "19555", "-z", "repo.lab:18333", "-d", "lab pc"}),
                runner);
        }
        QSettings written(settingsFile(), QSettings::IniFormat);
        QCOMPARE(written.value("Runner/description").toString(), QStringLiteral("lab pc"));
        QCOMPARE(written.value("Runner/port").toString(), QStringLiteral("19555"));
        QCOMPARE(written.value("Runner/repoServerAddr").toString(), QStringLiteral("repo.lab"));
        QCOMPARE(written.value("Runner/repoServerPort").toString(), QStringLiteral("18333"));

        Runner next;
        QCOMPARE(next.description(), QStringLiteral("lab pc"));
        QCOMPARE(next.port(), QStringLiteral("19555"));
        QCOMPARE(next.repoServerAddr(), QStringLiteral("repo.lab"));
        QCOMPARE(next.repoServerPort(), QStringLiteral("18333"));
        // An empty description is kept as such: the agent then starts without "-n".
        next.setDescription(QString());
        next.setPort(QString()); // keeps the port
        QCOMPARE(next.port(), QStringLiteral("19555"));
        // The server address is still set here, but a fresh runner is not in hot spot mode, so
        // "-z" does not appear.
        QCOMPARE(next.agentArguments("x.log"), (QStringList{"-a", "19555", "-L", "x.log"}));
    }

    void stopKillsTheAgentThenSignsItOff()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QStringList *record = recordSignals(*runner);
        runner->start();
        // The signal arrives through the event loop, so the comparison is repeated until it holds
        // or its time runs out. Checks right after stop need no such retry.
        QTRY_COMPARE(*record, QStringList{"started"});
        QVERIFY(daskel.waitForRuns(1));
        const qint64 pid = daskel.starts().at(0).pid;

        runner->stop();
        // The kill shows as a crash; the sign-off run's own start and end are not reported.
        QCOMPARE(*record, (QStringList{"started", "error: Daskel crashed some time after starting successfully.",
                                       "stopped"}));
        QVERIFY(!processRuns(pid));
        QCOMPARE(daskel.signOffs().size(), 1);
        QCOMPARE(runner->process()->state(), QProcess::NotRunning);
        // Gives a late signal, such as one from the sign-off process, time to arrive before the
        // count is checked again.
        QTest::qWait(100);
        QCOMPARE(record->size(), 3);
    }

    void unregisterWaitsForTheAgentToBeStopped()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QSignalSpy started(runner.get(), &Runner::started);
        runner->start();
        QVERIFY(started.wait());
        QVERIFY(daskel.waitForRuns(1));
        QElapsedTimer clock;
        clock.start();
        runner->unregister();
        // The bound lies far below the 30 seconds a hanging sign-off is given, so a call that
        // waited for the running agent to end would be noticed.
        QVERIFY(clock.elapsed() < 5000);
        // A sign-off started by mistake would need a moment to record itself; comparing at once
        // could miss it.
        QTest::qWait(200);
        QCOMPARE(daskel.runs().size(), 1);
        QVERIFY(processRuns(daskel.starts().at(0).pid));
    }

    void stopWithoutAgentOnlyReportsStopped()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        // With an address set a sign-off would be possible, so the empty record shows that stop
        // makes one only when an agent was running.
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QStringList *record = recordSignals(*runner);
        runner->stop();
        QCOMPARE(*record, QStringList{"stopped"});
        QVERIFY(daskel.runs().isEmpty());
    }

    void startWhileRunningIsIgnored()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        QSignalSpy started(runner.get(), &Runner::started);
        runner->start();
        runner->start(); // still starting
        QVERIFY(started.wait());
        runner->start(); // running
        QVERIFY(daskel.waitForRuns(1));
        // Leaves time for a second process to record itself, since the runner's own signal count
        // would not reveal one that was started silently.
        QTest::qWait(200);
        QCOMPARE(daskel.starts().size(), 1);
        QCOMPARE(started.count(), 1);
    }

    void endingsTheRunnerReports_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QStringList>("expected");
        // The script ends with code 3 here, and still no error is expected: a nonzero exit code
        // counts as an ordinary end. A crash adds the error before the same "finished".
        QTest::newRow("exits") << int(StandInDaskel::Exit) << QStringList{"started", "finished"};
        QTest::newRow("crashes") << int(StandInDaskel::Crash)
                                 << QStringList{"started", "error: Daskel crashed some time after starting successfully.",
                                                "finished"};
    }
    void endingsTheRunnerReports()
    {
        QFETCH(int, behaviour);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        // The data column holds an int, as the enum is not registered as a meta type, and is
        // turned back here. The plan has one entry, so a further start would behave the same way.
        daskel.setPlan({StandInDaskel::Behaviour(behaviour)});
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QStringList *record = recordSignals(*runner);
        runner->start();
        // The list grows signal by signal, so the comparison is retried until the last expected
        // entry has come. An additional or misplaced signal makes it fail for good.
        QTRY_COMPARE(*record, expected);
        // An exit nobody asked for is no stop: no sign-off run.
        QTest::qWait(100);
        QCOMPARE(daskel.runs().size(), 1);
    }

    void missingAgent()
    {
        QTemporaryDir dir;
        auto runner = std::make_unique<Runner>();
        runner->setProgramFolder(dir.path());
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QStringList *record = recordSignals(*runner);
        runner->start();
        // Compared without waiting, so start must report the missing program before it returns.
        // unregister looks for the program as well and reports the same text a second time.
        QCOMPARE(*record, QStringList{"error: Unable to locate Daskel."});
        runner->unregister();
        QCOMPARE(*record, (QStringList{"error: Unable to locate Daskel.", "error: Unable to locate Daskel."}));
        QCOMPARE(runner->process()->state(), QProcess::NotRunning);
    }

    void heldPortIsToldAndNothingStarts()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        QUdpSocket stale;
        QVERIFY(stale.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        auto runner = runnerOn(daskel);
        // Replaces the free port chosen by runnerOn with the one the test's own socket holds. That
        // socket stays open until the second half of the test.
        runner->setPort(QString::number(stale.localPort()));
        QStringList *record = recordSignals(*runner);
        runner->start();
        QCOMPARE(*record, QStringList{"error: " + heldAgentPortText(stale.localPort())});
        QVERIFY(record->first().contains(QStringLiteral("UDP port %1 is held").arg(stale.localPort())));
        QCOMPARE(runner->process()->state(), QProcess::NotRunning);
        // Checked beside the process state, because the state alone would also fit an agent that
        // had started and already ended.
        QCOMPARE(daskel.starts().size(), 0);

        // Once the port is free again the agent starts.
        stale.close();
        runner->start();
        QTRY_COMPARE(record->last(), QStringLiteral("started"));
        runner->stop();
    }

    void agentThatCannotStart()
    {
        QTemporaryDir dir;
        QFile script(dir.filePath("daskel"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The file exists and is executable, so it is found, but the system cannot run it without
        // its interpreter. This reaches the failure inside QProcess, unlike missingAgent, which
        // stops at the search.
        script.write("#!/nonexistent/interpreter\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Runner runner;
        runner.setProgramFolder(dir.path());
        QStringList *record = recordSignals(runner);
        runner.start();
        QTRY_COMPARE(*record, QStringList{"error: Daskel failed to start."});
        // QProcess sends no finished signal after a failed start, and the runner must not add a
        // "finished" or "stopped" of its own either.
        QTest::qWait(100);
        QCOMPARE(record->size(), 1);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("FailedToStart") << int(QProcess::FailedToStart) << "Daskel failed to start.";
        QTest::newRow("Crashed") << int(QProcess::Crashed) << "Daskel crashed some time after starting successfully.";
        QTest::newRow("Timedout") << int(QProcess::Timedout) << "An operation timed out with Daskel.";
        QTest::newRow("ReadError") << int(QProcess::ReadError)
                                   << "An error occurred when attempting to read from Daskel.";
        QTest::newRow("WriteError") << int(QProcess::WriteError)
                                    << "An error occurred when attempting to write to Daskel.";
        QTest::newRow("UnknownError") << int(QProcess::UnknownError) << "An unknown error occurred running Daskel.";
    }
    void errorTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        Runner runner;
        QSignalSpy errors(&runner, &Runner::error);
        // The call goes by name, so the compiler does not check it: translateError must stay known
        // to the meta-object system with this exact parameter type, or invokeMethod returns false
        // and the test fails. This reaches errors such as ReadError without having to provoke
        // them.
        QVERIFY(QMetaObject::invokeMethod(&runner, "translateError",
                                          Q_ARG(QProcess::ProcessError, QProcess::ProcessError(error))));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), text);
    }

    void destructionStopsSignsOffAndSaves()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        runner->setPort(QStringLiteral("19777"));
        QSignalSpy started(runner.get(), &Runner::started);
        runner->start();
        QVERIFY(started.wait());
        QVERIFY(daskel.waitForRuns(1));
        const qint64 pid = daskel.starts().at(0).pid;
        // The destructor has to do all the work before it returns, because the following checks do
        // not wait: the agent killed, the sign-off run finished and the settings written.
        runner.reset();
        QVERIFY(!processRuns(pid));
        QCOMPARE(daskel.signOffs().size(), 1);
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("Runner/port").toString(),
                 QStringLiteral("19777"));
    }

    // Runs at the real length of the wait: 30 s.
    void aHangingSignOffIsGivenUpQuietly()
    {
        QTemporaryDir dir;
        StandInDaskel daskel(dir.path());
        // The marker affects "-u" runs only, so the normal start still stays until it is killed.
        // The hanging run replaces its shell by a sleep with the same process id, which is why the
        // recorded id can be checked below.
        daskel.setSignOffHangs(true);
        auto runner = runnerOn(daskel);
        runner->setRepoServerAddr(QStringLiteral("10.0.0.9"));
        QStringList *record = recordSignals(*runner);
        runner->start();
        QTRY_COMPARE(*record, QStringList{"started"});
        QVERIFY(daskel.waitForRuns(1));
        QElapsedTimer clock;
        clock.start();
        runner->stop();
        // One second less than the full wait, to allow for differences in timing. The elapsed time
        // is printed on failure.
        QVERIFY2(clock.elapsed() >= 29000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(daskel.signOffs().size(), 1);
        QVERIFY(!processRuns(daskel.signOffs().at(0).pid));
        QCOMPARE(record->size(), 3); // started, the kill's error, stopped
        // The agent can be started again.
        daskel.setSignOffHangs(false);
        // The marker is gone by now, so the sign-off made when the runner is destroyed at the end
        // of the test does not take another 30 seconds.
        runner->start();
        QTRY_COMPARE(record->size(), 4);
        QCOMPARE(record->last(), QStringLiteral("started"));
    }

    void locatingTheAgent()
    {
        QTemporaryDir root;
        QDir dir(root.path());
        // Creates the parent folders and a small script at a path relative to the root. With false
        // the execute permission is left out, which gives a file of the right name that must not
        // be accepted.
        auto makeProgram = [&](const QString &path, bool executable) {
            dir.mkpath(QFileInfo(dir.filePath(path)).path());
            QFile file(dir.filePath(path));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                | (executable ? QFile::ExeOwner : QFile::Permissions()));
        };
        // Both this program and the one directly in "deployed" exist, so the result shows which
        // place is searched first: agents/x86-win32 wins, and "beside" covers the fallback.
        makeProgram("deployed/agents/x86-win32/daskel", true);
        makeProgram("deployed/daskel", true);
        makeProgram("beside/daskel", true);
        makeProgram("notexec/daskel", false);
        dir.mkpath("folder/daskel"); // a folder, not a program
        // Likewise tree1 holds two candidates, and the one under src/win32/Release must win for a
        // launcher in "release". In tree2 only the plain daskel/daskel exists.
        makeProgram("tree1/daskel/src/win32/Release/daskel", true);
        makeProgram("tree1/daskel/daskel", true);
        dir.mkpath("tree1/agent/x/release");
        makeProgram("tree2/daskel/daskel", true);
        dir.mkpath("tree2/agent/x/debug");
        makeProgram("tree3/daskel/daskel", true);
        dir.mkpath("tree3/x/bin-x86-win32");
        // Three levels above this folder there is a usable program, just as for "debug" in tree2.
        // The empty result shows that the name of the launcher's folder decides whether the source
        // tree is searched at all.
        dir.mkpath("tree3/x/y/other");

        QCOMPARE(svagent::locateAgent(dir.filePath("deployed")), dir.filePath("deployed/agents/x86-win32/daskel"));
        QCOMPARE(svagent::locateAgent(dir.filePath("beside")), dir.filePath("beside/daskel"));
        QCOMPARE(svagent::locateAgent(dir.filePath("notexec")), QString());
        QCOMPARE(svagent::locateAgent(dir.filePath("folder")), QString());
        QCOMPARE(svagent::locateAgent(dir.filePath("tree1/agent/x/release")),
                 dir.filePath("tree1/daskel/src/win32/Release/daskel"));
        QCOMPARE(svagent::locateAgent(dir.filePath("tree2/agent/x/debug")), dir.filePath("tree2/daskel/daskel"));
        // From "bin-x86-win32" the tree's root is two levels up, whereas "release" and "debug" lie
        // three levels below it.
        QCOMPARE(svagent::locateAgent(dir.filePath("tree3/x/bin-x86-win32")), dir.filePath("tree3/daskel/daskel"));
        QCOMPARE(svagent::locateAgent(dir.filePath("tree3/x/y/other")), QString());
    }
};

// Supplies main with an application object, which the runner's processes and signals need, and
// runs the private slots as tests. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestAgentRunner)
#include "tst_agentrunner.moc"
