/*
 * Runs the built sv-agent program as a child process and judges it from outside: by the agent it
 * starts, its exit code, the settings and logs it leaves, and the server's log. Each test picks
 * free ports, starts the launcher with "--start", waits for the agent to answer on its port and
 * then ends the launcher in its own way. An orderly end must take the agent down first, store the
 * settings and sign off at a server if one is set. A kill that leaves the launcher no time for
 * this must still take the agent along.
 */
#include "liveagents.h"
#include "scriptedpeer.h"
#include "standindaskel.h"
#include "testsupport/daskelprocess.h"

#include <QDir>
#include <QHostInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The program sv-agent with the real daskel: started as the main program starts it,
// ended by SIGTERM as the main program ends it.
class TestSvAgent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString program() { return QStringLiteral(SV_BIN_DIR "/sv-agent"); }

    // The list remembers the ports of the running test, so that launcher and server cannot be
    // given the same one.
    static quint16 freePort(QList<quint16> &taken)
    {
        quint16 port = 0;
        do
            port = unusedUdpPort();
        while (taken.contains(port));
        taken << port;
        return port;
    }

    // A port of 0 leaves DASKEL_REPOS_PORT as the test's own environment has it. The result says
    // that the process is running, not that its agent is up, so callers ask for the agent's status
    // next.
    bool startLauncher(QProcess &launcher, const QStringList &arguments, quint16 reposPort = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (reposPort)
            environment.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(reposPort));
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        // Appending keeps the output of successive launchers together in one file.
        launcher.setStandardOutputFile(m_dir.filePath("sv-agent.out"), QIODevice::Append);
        launcher.start(program(), arguments);
        return launcher.waitForStarted();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The line reads like "812 (daskel) S 790 ...". The name in brackets may itself hold spaces or
    // brackets, so the split starts two characters after the last ")": field 0 is then "S" and
    // field 1 the parent, 790. For a process that has gone the text is empty and the result is 0.
    static qint64 parentOf(qint64 pid)
    {
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.value(1).toLongLong();
    }

private slots:
    void initTestCase()
    {
        if (!DaskelProcess::isBuilt() || !QFileInfo(program()).isExecutable())
            QSKIP("daskel or sv-agent is not built");
    }

    void startsTheAgentAndStopsItOnSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void startsTheAgentAndStopsItOnSignal()
    {
        QFETCH(int, signalNumber);
        // Settings left by an earlier run would otherwise mix with the arguments below.
        QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "sv-agent").fileName());
        QList<quint16> taken;
        const quint16 port = freePort(taken);
        QProcess launcher;
        QVERIFY(startLauncher(launcher, {"--port", QString::number(port), "-n", "e2e bench", "--start"}));
        QCOMPARE(LiveAgents::statusName(port), QStringLiteral("e2e bench"));
        const QList<qint64> agents = LiveAgents::daskelProcesses(port);
        QCOMPARE(agents.size(), 1);
        // The agent is a direct child of the launcher, not a detached process.
        QCOMPARE(parentOf(agents.first()), launcher.processId());

        QCOMPARE(::kill(pid_t(launcher.processId()), signalNumber), 0);
        QVERIFY(launcher.waitForFinished(30000));
        // A signal that the launcher did not handle would be reported as CrashExit, so this shows
        // an orderly end.
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        // No waiting here: the agent has to end before the launcher does.
        QVERIFY(!processRuns(agents.first()));
        QVERIFY(LiveAgents::daskelProcesses(port).isEmpty());

        // Its settings are kept for the next run, its agent's log in the run's folder.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "sv-agent");
        // Read after the launcher has exited, when its settings are on disk.
        QCOMPARE(settings.value("Runner/port").toString(), QString::number(port));
        QCOMPARE(settings.value("Runner/description").toString(), QStringLiteral("e2e bench"));
        QDir logs(QDir::home().filePath("Norvane/sv-agent"));
        const QStringList runs = logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Holds if the folder was empty before this run, which is why it is removed below; the
        // SIGINT row would otherwise find two runs.
        QCOMPARE(runs.size(), 1);
        QVERIFY(QFileInfo::exists(logs.filePath(runs.first() + "/sv-agent-1.log")));
        QVERIFY(logs.removeRecursively());
    }

    void aKilledLauncherTakesItsAgentAlong()
    {
        QList<quint16> taken;
        const quint16 port = freePort(taken);
        QProcess launcher;
        QVERIFY(startLauncher(launcher, {"--port", QString::number(port), "--start"}));
        QVERIFY(!LiveAgents::statusName(port).isEmpty());
        QCOMPARE(LiveAgents::daskelProcesses(port).size(), 1);
        // Sends SIGKILL, which a process cannot handle, so none of the launcher's own shutdown
        // code runs.
        launcher.kill();
        QVERIFY(launcher.waitForFinished(10000));
        // The launcher does not wait for its agent here, so the agent may end a little later.
        QTRY_VERIFY_WITH_TIMEOUT(LiveAgents::daskelProcesses(port).isEmpty(), 10000);
    }

    void withAServerTheAgentIsSignedOffAtTheEnd()
    {
        QList<quint16> taken;
        const quint16 serverPort = freePort(taken), port = freePort(taken);
        const quint16 serverReposPort = freePort(taken), agentReposPort = freePort(taken);
        QProcess server;
        // The server is started before the launcher so that it is there for the sign-off.
        QVERIFY(LiveAgents::startServer(server, serverPort, serverReposPort, m_dir.filePath("server.log")));
        QProcess launcher;
        QVERIFY(startLauncher(launcher,
                              {"--port", QString::number(port), "-z", QStringLiteral("127.0.0.1:%1").arg(serverPort),
                               "--start"},
                              agentReposPort));
        QVERIFY(!LiveAgents::statusName(port).isEmpty());
        // "-z" fills the server fields; the agent registers only once Hot Spot Mode is ticked.
        const QList<qint64> agents = LiveAgents::daskelProcesses(port);
        QCOMPARE(agents.size(), 1);
        QVERIFY(!LiveAgents::arguments(agents.first()).contains("-z"));

        // Sends SIGTERM on Unix.
        launcher.terminate();
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY(LiveAgents::daskelProcesses(port).isEmpty());
        // The sign-off run reached the server.
        const QByteArray signOff = "Removing entry with id " + QHostInfo::localHostName().toLatin1();
        // The agent ran without "-z" and so never registered, but the stored server address is
        // enough to bring a sign-off. The server writes its log in its own time, so the file is
        // read again until the text appears.
        QVERIFY2(QTest::qWaitFor([&] { return readFile(m_dir.filePath("server.log")).contains(signOff); }, 5000),
                 readFile(m_dir.filePath("server.log")).constData());
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "sv-agent");
        // The single "-z" value is stored as two settings, address and port.
        QCOMPARE(settings.value("Runner/repoServerAddr").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings.value("Runner/repoServerPort").toString(), QString::number(serverPort));
        DaskelProcess::stop(server);
    }
};

QTEST_MAIN(TestSvAgent)
#include "tst_svagent.moc"
