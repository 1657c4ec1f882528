/*
 * Two timers share the process id and the m_stopped flag: the repeating one stops the process and
 * starts the single-shot one, which continues it.
 */
#include "airtimethrottle.h"

#include <algorithm>
#include <signal.h>

AirtimeThrottle::AirtimeThrottle(QObject *parent) : QObject(parent)
{
    m_period.setInterval(periodMs);
    m_period.setTimerType(Qt::PreciseTimer);
    m_resume.setSingleShot(true);
    m_resume.setTimerType(Qt::PreciseTimer);
    connect(&m_period, &QTimer::timeout, this, &AirtimeThrottle::onPeriod);
    connect(&m_resume, &QTimer::timeout, this, &AirtimeThrottle::onResume);
}

AirtimeThrottle::~AirtimeThrottle()
{
    onResume();
}

void AirtimeThrottle::setStalledShare(qint64 pid, double share)
{
    // The old process must be continued before its id is overwritten, or it would stay stopped.
    onResume();
    m_pid = pid;
    m_share = std::clamp(share, 0.0, 0.9);
    if (m_pid > 0 && m_share > 0)
        m_period.start();
    else
        m_period.stop();
}

void AirtimeThrottle::onPeriod()
{
    // kill() with an id of 0 would stop this program's own process group.
    if (m_pid <= 0 || ::kill(pid_t(m_pid), SIGSTOP) != 0)
        return;
    m_stopped = true;
    // A share of 0.7 stops the process for 140 of the 200 ms; the cap of 0.9 leaves it 20.
    m_resume.start(int(periodMs * m_share));
}

void AirtimeThrottle::onResume()
{
    m_resume.stop();
    if (m_stopped && m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
    m_stopped = false;
}
