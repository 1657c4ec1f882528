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
    // Taken by the next start.
    void setEnvironmentValue(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void stop();
    bool restart();
    quint16 port() const { return m_port; }

private:
    QString m_folder;
    QString m_name;
    quint16 m_port = 0;
    QStringList m_extra;
    QProcessEnvironment m_environment;
    QProcess m_process;
};
