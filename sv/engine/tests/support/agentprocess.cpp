/*
 * Runs one agent program as a child process with a simulated radio, keeping its files in the given
 * folder under the given name. start() writes the radio description, sets up the environment and
 * launches the program; it also remembers port and arguments so that restart() can repeat them.
 * The destructor stops a process still running.
 */
#include "agentprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUdpSocket>

static QString program()
{
    return QStringLiteral(SV_BIN_DIR "/daskel");
}

static const char radio[] = "[adapter wlsim0]\n"
                            "description = Simulated Survey Adapter\n"
                            "mac = 02:00:00:00:40:01\nipv4 = 10.30.0.5\ngateway = 10.30.0.1\n"
                            "dns = 10.30.0.53\ndhcp-server = 10.30.0.2\nlink-speed = 130000\nphy = b,g,n\n"
                            "ssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -50\nauth = wpa2-psk\n"
                            "cipher = ccmp\nstate = connected\n";

AgentProcess::AgentProcess(const QString &folder, const QString &name) : m_folder(folder), m_name(name)
{
}

AgentProcess::~AgentProcess()
{
    stop();
}

bool AgentProcess::isBuilt()
{
    return QFileInfo(program()).isExecutable();
}

quint16 AgentProcess::unusedUdpPort()
{
    // Port 0 lets the system choose. The socket closes on return, so nothing holds the port until
    // the agent binds it.
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

bool AgentProcess::start(quint16 port, const QStringList &extra)
{
    m_port = port;
    m_extra = extra;
    const QString radioPath = QDir(m_folder).filePath(m_name + QStringLiteral("-radio.txt"));
    QSaveFile file(radioPath);
    // commit() puts the complete file in place before the agent is launched and can read it.
    if (!file.open(QIODevice::WriteOnly) || file.write(radio) < 0 || !file.commit())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DASKEL_WLAN_SIM"), radioPath);
    // Inserted last, so a test's own variables override both the system's and the radio path.
    env.insert(m_environment);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the error output of earlier runs across a restart.
    m_process.setStandardErrorFile(QDir(m_folder).filePath(m_name + QStringLiteral(".err")), QIODevice::Append);
    QStringList arguments{QStringLiteral("-a"), QString::number(port), QStringLiteral("-n"), m_name,
                          QStringLiteral("-L"), QDir(m_folder).filePath(m_name + QStringLiteral(".log"))};
    m_process.start(program(), arguments + extra);
    // True means the process is running, not that it already answers on its port.
    return m_process.waitForStarted();
}

void AgentProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The agent gets 5 s to exit by itself before it is killed, so a stop can block for up to
    // about 7 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool AgentProcess::restart()
{
    stop();
    return start(m_port, m_extra);
}
