#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real daskel on loopback with a simulated WLAN adapter, started and stopped
// by the test.
class AgentProcess
{
public:
    // The agent's files (log, radio file) go to `folder`.
    AgentProcess(const QString &folder, const QString &name);
    ~AgentProcess();

    static bool isBuilt();
    static quint16 unusedUdpPort();

    // Starts with "-a port" and any further arguments; false when it did not start.
    bool start(quint16 port, const QStringList &extra = {});
    // The simulated radio's description file (the format of daskel's simfile.h), in
    // place of the one adapter wlsim0; taken by the next start.
    void setRadio(const QByteArray &description) { m_radio = description; }
    // Replaces the description of a running agent at once (atomically, so the agent never
    // reads half of it); the agent takes it at its next request. False when not written.
    bool rewriteRadio(const QByteArray &description);
    // Taken by the next start.
    void setEnvironmentValue(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void stop();
    // Ends the agent at once (SIGKILL), as a crash would.
    void kill();
    bool restart();
    quint16 port() const { return m_port; }
    // The running agent's process id, 0 when it is not running.
    qint64 processId() const { return m_process.processId(); }

private:
    QString radioPath() const;

    QString m_folder;
    QString m_name;
    quint16 m_port = 0;
    QStringList m_extra;
    QByteArray m_radio;
    QProcessEnvironment m_environment;
    QProcess m_process;
};
