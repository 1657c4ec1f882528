// The program as a process: one instance at a time, and the project back after a crash.
#include "runningshell.h"

#include "app/model.h"
#include "base/portprobe.h"
#include "document/config.h"
#include "document/project.h"
#include "pagekit/svapplication.h"
#include "shell/autosavefile.h"
#include "shell/sitrovaapp.h"
#include "shell/userinterface.h"

#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

class TestSitrovaProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondInstanceSaysSoAndExitsZero();
    void stopSignalEndsTheRefusalBox_data();
    void stopSignalEndsTheRefusalBox();
    void startAfterAKilledInstanceSucceeds();
    void killedRunOffersItsEditBack_data();
    void killedRunOffersItsEditBack();
    void autosaveFolderIsTheUsersOwn();
    void stopSignalShutsDownAsQuitting_data();
    void stopSignalShutsDownAsQuitting();
    void stopSignalAtTheRecoveryQuestionEndsEverything();
    void killedProgramLeavesNoLauncherOrAgent_data();
    void killedProgramLeavesNoLauncherOrAgent();

private:
    // A sitrova of its own in a folder without the launcher beside it, so no agent
    // is started (a killed instance would leave it behind).
    QString m_program;
    QTemporaryDir m_dir;
};

// A run that edits its project and is killed, leaving its autosave copy behind.
static void leaveTheCopyOfAKilledRun()
{
    QFile::remove(autosaveFilePath());
    QProcess crashing;
    crashing.start(QStringLiteral(SV_BIN_DIR "/../tests/sitrova_crashing_run"), QStringList());
    QVERIFY(crashing.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += crashing.readAllStandardOutput()).contains("edited"), 60000);
    crashing.kill();
    QVERIFY(crashing.waitForFinished());
    QVERIFY(QFile::exists(autosaveFilePath()));
}

static bool waitForLockOwner(qint64 pid, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QLockFile probe(instanceLockPath());
        qint64 owner = 0;
        QString host, app;
        if (probe.getLockInfo(&owner, &host, &app) && owner == pid)
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestSitrovaProcess::initTestCase()
{
    // Sets up this process's data folder, where the autosave copy lives.
    delete new RunningShell;
    m_program = m_dir.filePath(QStringLiteral("sitrova"));
    const QByteArray built = QByteArray(SV_BIN_DIR) + "/sitrova";
    if (::link(built.constData(), QFile::encodeName(m_program).constData()) != 0)
        QVERIFY(QFile::copy(QString::fromLocal8Bit(built), m_program));
}

void TestSitrovaProcess::secondInstanceSaysSoAndExitsZero()
{
    QProcess first;
    first.start(m_program, QStringList());
    QVERIFY(first.waitForStarted());
    QVERIFY(waitForLockOwner(first.processId()));

    QProcess second;
    second.start(m_program, QStringList());
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardError().trimmed().split('\n').last(), QByteArray("Sitrova is already running."));
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

// An X server of the test's own, on a display number it chooses, so that a box
// really shows (the offscreen platform shows none for the refusal).
struct VirtualScreen
{
    QProcess server;
    QString display;

    bool start()
    {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp")});
        if (!server.waitForStarted())
            return false;
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(30000))
            number += server.readAllStandardOutput();
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    ~VirtualScreen()
    {
        server.terminate();
        server.waitForFinished();
    }
};

void TestSitrovaProcess::stopSignalEndsTheRefusalBox_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The refusal box of a second start runs a loop of its own and waits for someone to
// answer it; a stop signal ends it as the box's OK would. The first runs on.
void TestSitrovaProcess::stopSignalEndsTheRefusalBox()
{
    QFETCH(int, signal);
    VirtualScreen screen;
    QVERIFY2(screen.start(), "Xvfb did not start: scripts/install-deps.sh installs it");
    QProcess first;
    first.start(m_program, QStringList());
    QVERIFY(first.waitForStarted());
    QVERIFY(waitForLockOwner(first.processId()));

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), screen.display);
    second.setProcessEnvironment(environment);
    second.start(m_program, QStringList());
    QVERIFY(second.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("Sitrova is already running."), 60000);
    // The box is up and waits.
    QVERIFY(!second.waitForFinished(1000));

    QCOMPARE(::kill(pid_t(second.processId()), signal), 0);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(waitForLockOwner(first.processId()));

    first.kill();
    first.waitForFinished();
}

void TestSitrovaProcess::startAfterAKilledInstanceSucceeds()
{
    QProcess first;
    first.start(m_program, QStringList());
    QVERIFY(first.waitForStarted());
    QVERIFY(waitForLockOwner(first.processId()));
    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY(QFile::exists(instanceLockPath())); // left behind by the killed run

    QProcess next;
    next.start(m_program, QStringList());
    QVERIFY(next.waitForStarted());
    QVERIFY(waitForLockOwner(next.processId()));
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}

void TestSitrovaProcess::killedRunOffersItsEditBack_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("location");
    QTest::newRow("yes restores the edit") << int(QMessageBox::Yes) << "Ward 7 after the edit";
    QTest::newRow("no starts a new project") << int(QMessageBox::No) << "";
}

void TestSitrovaProcess::killedRunOffersItsEditBack()
{
    QFETCH(int, answer);
    QFETCH(QString, location);
    leaveTheCopyOfAKilledRun();
    if (QTest::currentTestFailed())
        return;

    QString question;
    answerMessageBox(answer, &question);
    RunningShell next;
    QCOMPARE(question,
             QStringLiteral("It has been detected that Sitrova terminated abnormally. An existing autosave project "
                            "file was found (%1).\n\nWould you like to load this file?\n\nSelect yes to load this "
                            "file automatically.\nSelect no to discard this autosave file.")
                 .arg(autosaveFilePath()));
    Project *project = next.model->project();
    QVERIFY(project);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(project->firstConfig()->siteLocation(), location);
        // Recovered: no file name yet, so the first save asks for one.
        QVERIFY(project->fileName().isEmpty());
        QVERIFY(project->isNew());
    } else {
        QCOMPARE(project->fileName(), QStringLiteral("New Project"));
        QVERIFY(project->firstConfig()->siteLocation() != QStringLiteral("Ward 7 after the edit"));
        // The start-up autosave has replaced the old copy.
        Project copy;
        QVERIFY(copy.openAutosave(autosaveFilePath()));
        QCOMPARE(copy.firstConfig()->siteLocation(), project->firstConfig()->siteLocation());
    }
}

void TestSitrovaProcess::autosaveFolderIsTheUsersOwn()
{
    RunningShell shell;
    const QFileInfo folder(QFileInfo(autosaveFilePath()).path());
    QVERIFY(folder.isDir());
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(folder.filePath()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    QVERIFY(autosaveFilePath().startsWith(QDir::homePath()));
    QVERIFY(QFile::exists(autosaveFilePath()));
}

void TestSitrovaProcess::stopSignalShutsDownAsQuitting_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("edited");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM with an unsaved edit") << int(SIGTERM) << true;
    QTest::newRow("SIGINT with an unsaved edit") << int(SIGINT) << true;
}

void TestSitrovaProcess::stopSignalShutsDownAsQuitting()
{
    QFETCH(int, signal);
    QFETCH(bool, edited);
    const QString geometryKey = QStringLiteral("MainWindow/geometry");
    {
        QSettings settings;
        settings.remove(geometryKey);
        settings.sync();
    }
    QFile::remove(autosaveFilePath());
    QProcess run;
    run.start(edited ? QStringLiteral(SV_BIN_DIR "/../tests/sitrova_crashing_run") : m_program, QStringList());
    QVERIFY(run.waitForStarted());
    // Running its event loop: the start-up autosave has been written (and the edit made).
    if (edited) {
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += run.readAllStandardOutput()).contains("edited"), 60000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(autosaveFilePath()), 60000);
    }
    QVERIFY(waitForLockOwner(run.processId()));
    QTest::qWait(200);

    QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!QFile::exists(instanceLockPath()));
    QSettings settings;
    settings.sync();
    QVERIFY(settings.contains(geometryKey));
    if (edited) {
        // Nobody could be asked about the edit: it waits in the autosave copy.
        Project copy;
        QVERIFY(copy.openAutosave(autosaveFilePath()));
        QCOMPARE(copy.firstConfig()->siteLocation(), QStringLiteral("Ward 7 after the edit"));
    } else {
        QVERIFY(!QFile::exists(autosaveFilePath()));
    }
}

// The first living child of the process, else 0; a zombie counts as gone.
static qint64 childOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == parent)
            return pid;
    }
    return 0;
}

static bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

static QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}

// The program started by the launching test run, with its launcher and agent; the
// agent answers on a port of its own.
struct LaunchingRun
{
    QProcess process;
    quint16 port = 0;
    qint64 launcher = 0;
    qint64 agent = 0;

    void start()
    {
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
            port = probe.localPort();
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SV_TEST_AGENT_PORT"), QString::number(port));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SV_BIN_DIR "/../tests/sitrova_launching_run"), QStringList());
        QVERIFY(process.waitForStarted());
    }

    // Waits for the launcher and the agent, and for the agent's port to be held.
    void findLauncherAndAgent()
    {
        QTRY_VERIFY_WITH_TIMEOUT((launcher = childOf(process.processId())) != 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT((agent = childOf(launcher)) != 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(isUdpPortHeld(port), 30000);
    }

    // Sends the signal and waits for the program, its launcher and its agent to end.
    void stop(int signal, QProcess::ExitStatus status)
    {
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), status);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(launcher), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(agent), 30000);
    }
};

void TestSitrovaProcess::killedProgramLeavesNoLauncherOrAgent_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGABRT") << int(SIGABRT);
}

void TestSitrovaProcess::killedProgramLeavesNoLauncherOrAgent()
{
    QFETCH(int, signal);
    // No copy of a killed run before: its recovery question would wait for an answer.
    QFile::remove(autosaveFilePath());
    LaunchingRun run;
    run.start();
    if (QTest::currentTestFailed())
        return;
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += run.process.readAllStandardOutput()).contains("started"), 60000);
    run.findLauncherAndAgent();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(processName(run.launcher), QStringLiteral("sv-agent"));
    QCOMPARE(processName(run.agent), QStringLiteral("daskel"));

    run.stop(signal, QProcess::CrashExit);
    if (QTest::currentTestFailed())
        return;
    // The next start finds the agent's port free.
    QTRY_VERIFY_WITH_TIMEOUT(!isUdpPortHeld(run.port), 10000);
    QFile::remove(autosaveFilePath());
}

// The recovery question runs a loop of its own; a stop signal ends it and the program,
// with its launcher and agent, and leaves the copy for the next start.
void TestSitrovaProcess::stopSignalAtTheRecoveryQuestionEndsEverything()
{
    leaveTheCopyOfAKilledRun();
    if (QTest::currentTestFailed())
        return;

    LaunchingRun run;
    run.start();
    if (QTest::currentTestFailed())
        return;
    // The agent is started before the question is asked.
    run.findLauncherAndAgent();
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(1000);
    QVERIFY(!run.process.readAllStandardOutput().contains("started"));

    run.stop(SIGTERM, QProcess::NormalExit);
    if (QTest::currentTestFailed())
        return;
    Project copy;
    QVERIFY(copy.openAutosave(autosaveFilePath()));
    QCOMPARE(copy.firstConfig()->siteLocation(), QStringLiteral("Ward 7 after the edit"));
    QFile::remove(autosaveFilePath());
}

SV_SHELL_TEST_MAIN(TestSitrovaProcess)
#include "tst_sitrovaprocess.moc"
