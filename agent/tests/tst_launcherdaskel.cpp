/*
 * Drives one launcher object, built from command line options inside the test process, against a
 * relay server and an agent that run as separate processes. The agent first runs without the
 * server, then is stopped, switched to Hot Spot Mode through the window and started again so that
 * it registers. A termination signal sent to the test itself is caught, after which the launcher
 * is destroyed and the agent must be gone. What the server did is read from its log file, so the
 * server has to be started first and stopped last.
 */
#include "agentrunner.h"
#include "launcher.h"
#include "launcherwindow.h"
#include "liveagents.h"
#include "scriptedpeer.h"
#include "terminationsignals.h"
#include "testsupport/daskelprocess.h"

#include <QCheckBox>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

// The launcher as sv-agent sets it up from the main program's command line, with
// the real daskel and a real reservation & relay server: Hot Spot Mode registers the
// agent, and the end that SIGTERM brings signs it off.
class TestLauncherDaskel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives the whole log as it stands now, and an empty array while the file cannot be opened, so
    // callers can poll it with contains().
    QByteArray serverLog() const
    {
        QFile file(m_dir.filePath("server.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Asks again until the port is not in the list. Nothing binds a port when it is handed out, so
    // without the list two calls could return the same number.
    static quint16 freePort(QList<quint16> &taken)
    {
        quint16 port = 0;
        do
            port = unusedUdpPort();
        while (taken.contains(port));
        taken << port;
        return port;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the test functions of the class as well.
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
    }

    void hotSpotModeRegistersAndTheEndSignsOff()
    {
        QList<quint16> taken;
        const quint16 serverPort = freePort(taken), port = freePort(taken);
        const quint16 serverReposPort = freePort(taken), agentReposPort = freePort(taken);
        QProcess server;
        QVERIFY(LiveAgents::startServer(server, serverPort, serverReposPort, m_dir.filePath("server.log")));
        // Child processes inherit this environment, so it is set before the launcher exists and
        // removed at the end.
        qputenv("DASKEL_REPOS_PORT", QByteArray::number(agentReposPort)); // for the agents the runner starts
        const QString serverText = QStringLiteral("127.0.0.1:%1").arg(serverPort);

        auto launcher = std::make_unique<svagent::Launcher>(svagent::parseLauncherOptions(
            {"sv-agent", "--port", QString::number(port), "-z", serverText, "-n", "hot spot pc", "--start"}));
        launcher->runner()->setProgramFolder(QStringLiteral(SV_BIN_DIR));
        launcher->show();
        QVERIFY(launcher->window()->isMinimized());
        QCOMPARE(LiveAgents::statusName(port), QStringLiteral("hot spot pc"));
        QList<qint64> agents = LiveAgents::daskelProcesses(port);
        QCOMPARE(agents.size(), 1);
        // The command line named a server, but with Hot Spot Mode off the address is not handed to
        // the agent.
        QVERIFY(!LiveAgents::arguments(agents.first()).contains("-z"));

        // The engineer ticks Hot Spot Mode and starts the agent again.
        auto *hotSpot = launcher->window()->findChild<QCheckBox *>("hotSpotModeCheckBox");
        QTest::mouseClick(hotSpot, Qt::LeftButton, {}, QPoint(6, hotSpot->height() / 2));
        QVERIFY(hotSpot->isChecked());
        auto *status = launcher->window()->findChild<QLabel *>("statusText");
        QTest::mouseClick(launcher->window()->findChild<QPushButton *>("stopButton"), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Daskel is not running."));
        QTest::mouseClick(launcher->window()->findChild<QPushButton *>("startButton"), Qt::LeftButton);
        QTRY_COMPARE(status->text(), QStringLiteral("Daskel is running."));
        QCOMPARE(LiveAgents::statusName(port), QStringLiteral("hot spot pc"));
        agents = LiveAgents::daskelProcesses(port);
        QCOMPARE(agents.size(), 1);
        const QStringList arguments = LiveAgents::arguments(agents.first());
        // Takes the flag together with the argument after it, so the value is checked in its place
        // and not just somewhere in the line.
        QCOMPARE(arguments.mid(arguments.indexOf("-z"), 2), (QStringList{"-z", serverText}));
        const QByteArray host = QHostInfo::localHostName().toLatin1();
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains("Repository entry added for " + host); }, 5000),
                 serverLog().constData());

        // SIGTERM ends the event loop as Exit does; then the launcher is taken down.
        {
            // Must exist before the signal is sent, since the default action of SIGTERM would end
            // the test process.
            svagent::TerminationSignals terminationSignals;
            QSignalSpy received(&terminationSignals, &svagent::TerminationSignals::received);
            QCOMPARE(::kill(getpid(), SIGTERM), 0);
            // wait() needs an emission after the call, so this passes if the signal arrives
            // through the event loop and not within kill().
            QVERIFY(received.wait());
            QCOMPARE(received.at(0).at(0).toInt(), SIGTERM);
        }
        launcher.reset();
        // Checked without waiting: the agent has to be gone by the time the launcher's destructor
        // returns.
        QVERIFY(LiveAgents::daskelProcesses(port).isEmpty());
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains("Removed repository entry for " + host); }, 5000),
                 serverLog().constData());
        DaskelProcess::stop(server);
        qunsetenv("DASKEL_REPOS_PORT");
    }
};

QTEST_MAIN(TestLauncherDaskel)
#include "tst_launcherdaskel.moc"
