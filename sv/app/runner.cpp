/*
 * Finds the agent launcher on disk, runs it as a child process and brings it back after it ends.
 * start() does the launching; the process's finished signal leads to handleFinished(), which
 * either launches again at once, when restart() asked for it, or arms the single-shot timer whose
 * timeout calls start(). The pause doubles up to a ceiling and falls back to its first value after
 * a long run or a call of restart(). The arguments are built afresh in start(), so a changed
 * server address takes effect with the next launch.
 */
#include "runner.h"

#include "base/notice.h"
#include "base/portprobe.h"
#include "base/tetheredprocess.h"
#include "base/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

static int traceLevel = 1;

static const char launcherName[] = "sv-agent";

QString agentLauncherPath(const QString &applicationDir)
{
    const QDir dir(applicationDir);
    QStringList candidates{dir.filePath(launcherName)};
    const QString folder = dir.dirName();
    // Just these two folder names add a build-tree candidate: from /x/app/release the path
    // resolves to /x/agent/release/sv-agent.
    if (folder == QLatin1String("debug") || folder == QLatin1String("release"))
        candidates << dir.absoluteFilePath(QStringLiteral("../../agent/%1/%2").arg(folder, launcherName));
    candidates << dir.absoluteFilePath(QStringLiteral("../bin/%1").arg(launcherName));
    // The first hit wins, so a launcher beside the program hides the later candidates.
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

QString agentLauncherPath()
{
    return agentLauncherPath(QCoreApplication::applicationDirPath());
}

QString launcherErrorText(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("Sitrova Daskel failed to start.");
    case QProcess::Crashed:
        return QStringLiteral("Sitrova Daskel crashed some time after starting successfully.");
    case QProcess::Timedout:
        return QStringLiteral("An operation timed out with Sitrova Daskel.");
    case QProcess::ReadError:
        return QStringLiteral("An error occurred when attempting to read from Sitrova Daskel.");
    case QProcess::WriteError:
        return QStringLiteral("An error occurred when attempting to write to Sitrova Daskel.");
    default:
        return QStringLiteral("An unknown error occurred running Sitrova Daskel.");
    }
}

Runner::Runner(QObject *parent) : QObject(parent), m_process(new TetheredProcess(this))
{
    // The launcher's output is never read: it goes nowhere rather than into a buffer
    // that grows for as long as the program runs.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_restartTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the pause is never shorter than told.
    m_restartTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_restartTimer, &QTimer::timeout, this, &Runner::start);
    connect(m_process, &QProcess::errorOccurred, this, &Runner::handleError);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Runner::handleFinished);
}

Runner::~Runner()
{
    // Cut before terminate(): waitForFinished() lets the process emit finished, and
    // handleFinished() would then arm the timer or launch again in the middle of the destruction.
    m_process->disconnect(this);
    m_restartTimer.stop();
    if (isRunning()) {
        m_process->terminate();
        // A QProcess still running when it is deleted gets killed, so this wait is the launcher's
        // chance to end by itself.
        if (!m_process->waitForFinished(m_shutdownWait)) {
            SV_TRACE_WARNING << "launcher did not end within" << m_shutdownWait << "ms";
        }
    }
}

void Runner::setRestartDelays(int firstMs, int maxMs)
{
    m_firstDelay = firstMs;
    m_maxDelay = maxMs;
    // Growth starts over from the new first value; a pause already under way keeps its length.
    m_nextDelay = firstMs;
}

bool Runner::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

QStringList Runner::launcherArguments() const
{
    QStringList arguments{QStringLiteral("--port"), m_agentPort};
    // Without a stored address the "-z" pair is left out, even if a port is stored. The address
    // "relay" without a port gives "relay:18100".
    if (!m_repoAddress.isEmpty()) {
        const QString port = m_repoPort.isEmpty() ? QStringLiteral("18100") : m_repoPort;
        arguments << QStringLiteral("-z") << m_repoAddress + QLatin1Char(':') + port;
    }
    arguments << QStringLiteral("--start");
    return arguments;
}

void Runner::start()
{
    if (isRunning())
        return;
    // A direct call may come during a pause; this launch replaces the one the timer was waiting to
    // make.
    m_restartTimer.stop();
    const QString program = m_launcherPath.isEmpty() ? agentLauncherPath() : m_launcherPath;
    if (program.isEmpty())
        return;
    // Text that is no number from 0 to 65535 gives 0, which skips the probe below but not the
    // launch.
    const quint16 port = m_agentPort.toUShort();
    if (!m_portHeldTold && port != 0 && isUdpPortHeld(port)) {
        m_portHeldTold = true;
        Info() << heldAgentPortText(port);
    }
    SV_TRACE_DEBUG << "starting" << program << launcherArguments();
    m_runTime.start();
    m_process->start(program, launcherArguments());
}

void Runner::restart(const QString &repoAddr, const QString &repoPort)
{
    // An empty argument keeps the stored value, which is how restart() without arguments reuses
    // the last server.
    if (!repoAddr.isEmpty())
        m_repoAddress = repoAddr;
    if (!repoPort.isEmpty())
        m_repoPort = repoPort;
    m_nextDelay = m_firstDelay;
    if (isRunning()) {
        // terminate() returns before the process has ended, so the launch is left to
        // handleFinished(). Further calls in the meantime still lead to a single launch, with the
        // latest address.
        m_restartRequested = true;
        m_process->terminate();
    } else {
        start();
    }
}

void Runner::restart(const QString &repoAddr)
{
    restart(repoAddr, QString());
}

void Runner::restart()
{
    restart(QString(), QString());
}

void Runner::handleError(QProcess::ProcessError error)
{
    // A launcher ended by restart() is no crash, even when the signal ends it.
    if (error == QProcess::Crashed && m_restartRequested) {
        SV_TRACE_DEBUG << "launcher terminated for a restart";
        return;
    }
    Info() << launcherErrorText(error);
}

void Runner::handleFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    SV_TRACE_DEBUG << "launcher finished, exit code" << exitCode << "status" << exitStatus;
    if (m_restartRequested) {
        // Cleared before start(), so that the next end counts as one nobody asked for and is
        // followed by a pause.
        m_restartRequested = false;
        start();
        return;
    }
    // A launcher that ran for a good while starts again after the shortest pause;
    // one that keeps ending waits longer each time.
    if (m_runTime.isValid() && m_runTime.elapsed() >= m_maxDelay)
        m_nextDelay = m_firstDelay;
    // With the default limits the pauses run 1000, 2000, 4000 and so on to 32000 ms, then stay at
    // 60000, because 64000 is cut to the ceiling.
    const int delay = m_nextDelay;
    m_nextDelay = qMin(m_nextDelay * 2, m_maxDelay);
    SV_TRACE_DEBUG << "starting the launcher again in" << delay << "ms";
    m_restartTimer.start(delay);
}
