#pragma once

#include "agentlogs.h"

#include <QObject>
#include <QProcess>

class TetheredProcess;

namespace svagent {

// Runs the desktop agent daskel as a child process: keeps its settings, builds its
// command line and log names, starts it, reports its start, exit and errors, kills it
// on request and then runs it once more with "-u" so that it signs off from the
// reservation & relay server. Whether to start again after an exit is the window's
// decision.
class Runner : public QObject
{
    Q_OBJECT
public:
    // Reads "Runner/description", "Runner/port", "Runner/repoServerAddr" and
    // "Runner/repoServerPort" from the launcher's settings.
    explicit Runner(QObject *parent = nullptr);
    // Kills a running agent and signs it off, then writes the four settings back.
    ~Runner() override;

    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString port() const { return m_port; }
    // An empty port leaves the port as it is.
    void setPort(const QString &port);
    QString repoServerAddr() const { return m_repoServerAddr; }
    void setRepoServerAddr(const QString &address) { m_repoServerAddr = address; }
    QString repoServerPort() const { return m_repoServerPort; }
    void setRepoServerPort(const QString &port) { m_repoServerPort = port; }
    void setStartAsRepoServer(bool on) { m_startAsRepoServer = on; }
    void setHotSpotMode(bool on) { m_hotSpotMode = on; }

    // The agent's arguments for a normal run and for an unregister run.
    QStringList agentArguments(const QString &logFile) const;
    QStringList unregisterArguments(const QString &logFile) const;

    // Where the agent is looked for: the launcher's own folder by default.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // The clock that names the log folder.
    void setClock(AgentLogs::Clock clock) { m_logs.setClock(std::move(clock)); }

    QProcess *process() const;

    // The text reported for a process error.
    static QString errorText(QProcess::ProcessError error);

signals:
    void started();
    void stopped();
    void error(const QString &text);
    void finished();

public slots:
    // Starts the agent unless it is starting or running.
    void start();
    // Kills the agent (stopped() follows), then signs it off.
    void stop();
    // Runs the agent once with "-u" when a server address is set and the agent is not
    // running, waiting at most 30 s for it to start and 30 s for it to end.
    void unregister();

private slots:
    void translateError(QProcess::ProcessError error);
    void handleStarted();
    void handleFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    QString locateAgent() const;
    QString server() const;
    QStringList descriptionArguments() const;
    void killAndWait();

    QString m_description;
    QString m_port;
    QString m_repoServerAddr;
    QString m_repoServerPort;
    bool m_startAsRepoServer = false;
    bool m_hotSpotMode = false;
    TetheredProcess *m_process;
    bool m_stopping = false;
    bool m_unregistering = false;
    bool m_givingUp = false;
    QString m_programFolder;
    AgentLogs m_logs;
};

} // namespace svagent
