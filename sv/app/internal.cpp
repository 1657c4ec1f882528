/*
 * The worker thread is started here, and construction blocks until that thread has called
 * setWorker.
 */
#include "internal.h"

#include "base/trace.h"
#include "workerthread.h"

static int traceLevel = 1;

Internal::Internal(Notifications *notifications) : m_router(notifications)
{
    setObjectName(QStringLiteral("internal"));
    m_router.install();
    QMutexLocker lock(&m_mutex);
    SV_TRACE_DEBUG << objectName() << "starting worker...";
    startWorkerThread(this);
    // The mutex is held since before the start, so setWorker cannot store the pointer until wait()
    // releases it; the loop also covers spurious wakeups.
    while (!m_worker)
        m_workerSet.wait(&m_mutex);
    SV_TRACE_DEBUG << objectName() << "worker started and synced";
}

Internal::~Internal()
{
    stopWorkerThread();
}

void Internal::setWorker(Worker *worker)
{
    QMutexLocker lock(&m_mutex);
    m_worker = worker;
    SV_TRACE_DEBUG << objectName() << "worker object set";
    m_workerSet.wakeAll();
}

void Internal::post(const Notice &notice)
{
    m_router.post(notice);
}
