/*
 * Drives one QProcess through two kinds of run: the normal agent run and the short sign-off run
 * with "-u". Both deliver their signals to the same slots, so the flags m_unregistering,
 * m_stopping and m_givingUp tell those slots what a signal belongs to. A normal run passes from
 * start() to handleStarted() and handleFinished(); stop() kills it, waits, and then launches the
 * sign-off. Each flag has to be set before the process call it describes, because the signals can
 * be emitted inside the blocking waits.
 */
#include "agentrunner.h"

#include "agentlocator.h"
#include "launcheridentity.h"
#include "base/portprobe.h"
#include "base/tetheredprocess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostInfo>
#include <QSettings>

namespace svagent {

// Milliseconds for each single wait. A sign-off that hangs can block the caller for up to three of
// them: start, end, and the end after the kill.
static const int processWait = 30000;

Runner::Runner(QObject *parent) : QObject(parent), m_process(new TetheredProcess(this))
{
    // Format, scope and both names must match those in the destructor, or the saved values would
    // not be found at the next launch.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName);
    m_description = settings.value(QStringLiteral("Runner/description"),
                                   QStringLiteral("%1 Daskel").arg(QHostInfo::localHostName()))
                        .toString();
    m_port = settings.value(QStringLiteral("Runner/port"), QStringLiteral("18100")).toString();
    m_repoServerAddr = settings.value(QStringLiteral("Runner/repoServerAddr"), QString()).toString();
    m_repoServerPort = settings.value(QStringLiteral("Runner/repoServerPort"), QStringLiteral("18100")).toString();

    // Nobody reads the agent's output (it logs through "-L"); kept, it would only
    // grow in memory for as long as the agent runs.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::started, this, &Runner::handleStarted);
    connect(m_process, &QProcess::errorOccurred, this, &Runner::translateError);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Runner::handleFinished);
}

Runner::~Runner()
{
    if (m_process->state() != QProcess::NotRunning) {
        // m_stopping is not set here, so this exit is reported as finished(), not stopped(). A
        // window still connected would answer that by starting the agent again.
        killAndWait();
        unregister();
    }
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName);
    settings.setValue(QStringLiteral("Runner/description"), m_description);
    settings.setValue(QStringLiteral("Runner/port"), m_port);
    settings.setValue(QStringLiteral("Runner/repoServerAddr"), m_repoServerAddr);
    settings.setValue(QStringLiteral("Runner/repoServerPort"), m_repoServerPort);
    // Writes at once, so that status() below can tell whether the file could be written.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning().noquote() << "cannot write the launcher settings to" << settings.fileName();
}

void Runner::setPort(const QString &port)
{
    if (!port.isEmpty())
        m_port = port;
}

QProcess *Runner::process() const
{
    return m_process;
}

QString Runner::locateAgent() const
{
    return svagent::locateAgent(m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : m_programFolder);
}

QString Runner::server() const
{
    // An empty port falls back to the default: address "relay" without a port gives "relay:18100".
    return m_repoServerAddr + QLatin1Char(':')
           + (m_repoServerPort.isEmpty() ? QStringLiteral("18100") : m_repoServerPort);
}

QStringList Runner::descriptionArguments() const
{
    return m_description.isEmpty() ? QStringList() : QStringList{QStringLiteral("-n"), m_description};
}

QStringList Runner::agentArguments(const QString &logFile) const
{
    QStringList arguments = descriptionArguments();
    // With description "Lab", port "18100", server "relay" and hot spot mode on, the result is: -n
    // Lab -a 18100 -L <log> -z relay:18100. An address without hot spot mode adds no "-z".
    arguments << QStringLiteral("-a") << m_port << QStringLiteral("-L") << logFile;
    if (!m_repoServerAddr.isEmpty() && m_hotSpotMode)
        arguments << QStringLiteral("-z") << server();
    if (m_startAsRepoServer)
        arguments << QStringLiteral("-y");
    return arguments;
}

QStringList Runner::unregisterArguments(const QString &logFile) const
{
    return descriptionArguments()
           << QStringLiteral("-a") << m_port << QStringLiteral("-L") << logFile << QStringLiteral("-u") << server();
}

void Runner::start()
{
    if (m_process->state() != QProcess::NotRunning)
        return;
    const QString agent = locateAgent();
    if (agent.isEmpty()) {
        emit error(QStringLiteral("Unable to locate Daskel."));
        return;
    }
    // An agent would only fail to bind again and again; the user is told why instead.
    const quint16 port = m_port.toUShort();
    // toUShort() gives 0 for text that is no number or is above 65535, such as "70000". The probe
    // is then skipped and the text goes to the agent unchanged.
    if (port != 0 && isUdpPortHeld(port)) {
        qWarning().noquote() << heldAgentPortText(port);
        emit error(heldAgentPortText(port));
        return;
    }
    // The log is numbered only after the checks above, so a refused start uses up no number.
    const QStringList arguments = agentArguments(m_logs.nextStartLog());
    qDebug().noquote() << "starting" << agent << arguments.join(QLatin1Char(' '));
    // Does not wait for the process: the outcome arrives later through handleStarted() or
    // translateError().
    m_process->start(agent, arguments, QIODevice::ReadWrite);
}

void Runner::killAndWait()
{
    m_process->kill();
    // finished() is emitted during this wait, so handleFinished() has normally run by the time it
    // returns.
    m_process->waitForFinished(processWait);
}

void Runner::stop()
{
    if (m_process->state() == QProcess::NotRunning) {
        // Answered even with nothing to kill, so that a caller waiting for stopped() can release
        // its controls.
        emit stopped();
        return;
    }
    // Must come before the kill: handleFinished() runs inside the wait and would otherwise emit
    // finished(), which the window takes as a reason to restart.
    m_stopping = true;
    killAndWait();
    unregister();
}

void Runner::unregister()
{
    // The sign-off is a run of its own: a running agent has to be stopped first.
    if (m_repoServerAddr.isEmpty() || m_process->state() != QProcess::NotRunning)
        return;
    const QString agent = locateAgent();
    if (agent.isEmpty()) {
        emit error(QStringLiteral("Unable to locate Daskel."));
        return;
    }
    const QStringList arguments = unregisterArguments(m_logs.nextUnregisterLog());
    qDebug().noquote() << "signing off" << agent << arguments.join(QLatin1Char(' '));
    // Set before the start, so that the sign-off's own start and exit are not reported as those of
    // the agent.
    m_unregistering = true;
    m_process->start(agent, arguments, QIODevice::ReadWrite);
    // When both waits succeed, handleFinished() has already cleared m_unregistering.
    if (m_process->waitForStarted(processWait) && m_process->waitForFinished(processWait))
        return;
    // A run that hangs is given up quietly; it must not keep the next start from
    // happening.
    if (m_process->state() != QProcess::NotRunning) {
        qWarning() << "the unregister run did not end in time; given up";
        // A killed process is reported as crashed; this flag makes translateError() drop that
        // report.
        m_givingUp = true;
        killAndWait();
        m_givingUp = false;
    }
    // Needed for a run that failed to start: no finished() follows it, and a flag left set would
    // hide the next real start from the window.
    m_unregistering = false;
}

void Runner::handleStarted()
{
    if (!m_unregistering)
        emit started();
}

void Runner::handleFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug() << "agent ended, exit code" << exitCode << "status" << exitStatus;
    // One exit takes one branch, and the flag it used is cleared before any signal goes out, so a
    // slot that starts the agent again finds clean state.
    if (m_unregistering) {
        m_unregistering = false;
    } else if (m_stopping) {
        m_stopping = false;
        emit stopped();
    } else {
        emit finished();
    }
}

QString Runner::errorText(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("Daskel failed to start.");
    case QProcess::Crashed:
        return QStringLiteral("Daskel crashed some time after starting successfully.");
    case QProcess::Timedout:
        return QStringLiteral("An operation timed out with Daskel.");
    case QProcess::ReadError:
        return QStringLiteral("An error occurred when attempting to read from Daskel.");
    case QProcess::WriteError:
        return QStringLiteral("An error occurred when attempting to write to Daskel.");
    default:
        return QStringLiteral("An unknown error occurred running Daskel.");
    }
}

void Runner::translateError(QProcess::ProcessError error)
{
    if (m_givingUp)
        return;
    // The parameter hides the signal of the same name, hence "this->".
    emit this->error(errorText(error));
}

} // namespace svagent
