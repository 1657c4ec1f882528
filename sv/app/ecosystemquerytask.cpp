/*
 * A query runs as a countdown: onExecute sets how many answers to expect, a subclass passes each
 * one through takeAnswer and then answered, and the task ends at zero or when the timer fires.
 * Both endings disconnect the answers and the timer first.
 */
#include "ecosystemquerytask.h"

#include "base/notice.h"
#include "ecosystem/ecosystem.h"

EcosystemQueryTask::EcosystemQueryTask(const QString &failureNotice, QObject *parent)
    : Command(parent), m_failureNotice(failureNotice)
{
    m_queryTimer.setSingleShot(true);
}

void EcosystemQueryTask::onExecute()
{
    if (!m_ecosystem) {
        ::Error() << m_failureNotice;
        setStatusAndError(QStringLiteral("no ecosystem"));
        return;
    }
    disconnectAll();
    m_answers = connectAnswers();
    connect(&m_queryTimer, &QTimer::timeout, this, &EcosystemQueryTask::onQueryTimeout, Qt::UniqueConnection);
    m_pendingAnswers = m_ecosystem->runningDevices().size();
    if (m_pendingAnswers == 0) {
        disconnectAll();
        setComplete();
        return;
    }
    // Read before ask(), so that an answer given during the call already matches.
    m_serial = m_ecosystem->upcomingQuerySerial();
    m_queryTimer.start(m_queryTimeout);
    ask();
}

bool EcosystemQueryTask::takeAnswer(quint32 serial)
{
    // This only tests; the count goes down in answered(), which must follow each accepted answer.
    return isActive() && serial == m_serial && m_pendingAnswers > 0;
}

void EcosystemQueryTask::answered()
{
    if (--m_pendingAnswers > 0)
        return;
    disconnectAll();
    setComplete();
}

void EcosystemQueryTask::onQueryTimeout()
{
    disconnectAll();
    ::Error() << m_failureNotice;
    setTimeout();
}

void EcosystemQueryTask::disconnectAll()
{
    m_queryTimer.stop();
    disconnect(m_answers);
    disconnect(&m_queryTimer, &QTimer::timeout, this, &EcosystemQueryTask::onQueryTimeout);
}
