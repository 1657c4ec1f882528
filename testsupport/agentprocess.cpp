/*
 * Runs one agent for a test and keeps what is needed to start it again. The radio description,
 * environment, port and extra arguments are stored in members; start() writes the description to a
 * file, points the agent at it and launches it through DaskelProcess. The log, error and radio
 * files are named after the agent, so agents sharing a folder need different names.
 */
#include "agentprocess.h"

#include "testsupport/daskelprocess.h"

#include <QDir>
#include <QSaveFile>

static const char radio[] = "[adapter wlsim0]\n"
                            "description = Simulated Survey Adapter\n"
                            "mac = 02:00:00:00:40:01\nipv4 = 10.30.0.5\ngateway = 10.30.0.1\n"
                            "dns = 10.30.0.53\ndhcp-server = 10.30.0.2\nlink-speed = 130000\nphy = b,g,n\n"
                            "ssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -50\nauth = wpa2-psk\n"
                            "cipher = ccmp\nstate = connected\n";

AgentProcess::AgentProcess(const QString &folder, const QString &name)
    : m_folder(folder), m_name(name), m_radio(radio)
{
}

AgentProcess::~AgentProcess()
{
    // The agent doesn't outlive this object.
    stop();
}

bool AgentProcess::isBuilt()
{
    return DaskelProcess::isBuilt();
}

quint16 AgentProcess::unusedUdpPort()
{
    return ::unusedUdpPort();
}

QString AgentProcess::radioPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral("-radio.txt"));
}

bool AgentProcess::rewriteRadio(const QByteArray &description)
{
    // Stored before writing, so the next start uses this description even if the write fails now.
    m_radio = description;
    QSaveFile file(radioPath());
    // QSaveFile writes to a temporary file, and only commit() puts it in place of the old one.
    return file.open(QIODevice::WriteOnly) && file.write(m_radio) >= 0 && file.commit();
}

bool AgentProcess::start(quint16 port, const QStringList &extra)
{
    m_port = port;
    m_extra = extra;
    // The radio file has to be in place before the agent is launched with its path.
    if (!rewriteRadio(m_radio))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DASKEL_WLAN_SIM"), radioPath());
    // Inserted last, so a value set by the test overrides both the inherited one and the radio
    // path above.
    env.insert(m_environment);
    m_process.setProcessEnvironment(env);
    const QStringList arguments{QStringLiteral("-a"), QString::number(port), QStringLiteral("-n"), m_name,
                                QStringLiteral("-L"), QDir(m_folder).filePath(m_name + QStringLiteral(".log"))};
    // Appended, so that a restart keeps what the agent wrote before.
    return DaskelProcess::start(m_process, m_folder, arguments + extra,
                                QDir(m_folder).filePath(m_name + QStringLiteral(".err")), QIODevice::Append);
}

void AgentProcess::stop()
{
    DaskelProcess::stop(m_process);
}

void AgentProcess::kill()
{
    m_process.kill();
    // Waits up to five seconds for the process to be gone, so that a following start finds it
    // ended.
    m_process.waitForFinished(5000);
}

bool AgentProcess::restart()
{
    stop();
    // Uses the port and arguments of the last start(), with any radio or environment changes made
    // since.
    return start(m_port, m_extra);
}
