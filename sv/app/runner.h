#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTimer>

// The launcher program "sv-agent" for the program in `applicationDir`: beside it,
// else (in a build tree whose program folder is "debug" or "release") the launcher
// of "../../agent/<that folder>/", else the build tree's output folder "../bin/"; an
// empty text when none of them exists and is executable.
QString agentLauncherPath(const QString &applicationDir);
// The same for the running program.
QString agentLauncherPath();

// The notice text for a failure of the launcher process.
QString launcherErrorText(QProcess::ProcessError error);

// Keeps the agent launcher running as a child process: starts it with the agent's
// control port, the optional reservation & relay server and "--start", starts it
// again whenever it ends (no sooner than a pause after its end that grows from 1 s
// to 60 s while it keeps ending) and terminates it when deleted. The launcher is tethered: should this
// program end without deleting the runner (killed, aborted), it is sent SIGTERM.
class Runner : public QObject
{
    Q_OBJECT
public:
    explicit Runner(QObject *parent = nullptr);
    // Terminates a running launcher and waits for it (30000 ms by default).
    ~Runner() override;

    // The launcher's arguments for the stored reservation & relay server.
    QStringList launcherArguments() const;
    QProcess *process() const { return m_process; }

    // Seams for tests: the launcher program instead of the one found, the agent's
    // control port in place of 18100, the pauses before a restart, and the wait at
    // destruction.
    void setLauncherPath(const QString &path) { m_launcherPath = path; }
    void setAgentPort(const QString &port) { m_agentPort = port; }
    void setRestartDelays(int firstMs, int maxMs);
    void setShutdownWait(int ms) { m_shutdownWait = ms; }

public slots:
    void start();
    // A non-empty address or port replaces the stored one; a running launcher is
    // terminated and started again at once, a stopped one is started.
    void restart(const QString &repoAddr, const QString &repoPort);
    void restart(const QString &repoAddr);
    void restart();

private slots:
    void handleError(QProcess::ProcessError error);
    void handleFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    bool isRunning() const;

    QProcess *m_process;
    QString m_repoAddress;
    QString m_repoPort;
    QString m_launcherPath;
    QString m_agentPort = QStringLiteral("18100");
    QTimer m_restartTimer;
    QElapsedTimer m_runTime;
    bool m_restartRequested = false;
    // The held agent port is told once, not at every restart.
    bool m_portHeldTold = false;
    int m_firstDelay = 1000;
    int m_maxDelay = 60000;
    int m_nextDelay = 1000;
    int m_shutdownWait = 30000;
};
