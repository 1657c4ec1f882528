/*
 * Starts a precise timer on execution and completes at its first expiry, where elapsed() stops the
 * repeating timer.
 */
#include "sleepcommand.h"

Sleep::Sleep(int msecs, QObject *parent)
    : Command(parent), m_timer(this)
{
    m_timer.setInterval(msecs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Sleep::elapsed);
}

void Sleep::onExecute()
{
    m_timer.start();
}

void Sleep::elapsed()
{
    m_timer.stop();
    setComplete();
}
