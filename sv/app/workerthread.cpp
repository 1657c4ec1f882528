/*
 * Starts and stops the thread that owns the Worker. After startWorkerThread(), run() builds the
 * Worker inside the new thread and, once stopWorkerThread() ends exec(), drains and deletes it
 * there.
 */
#include "workerthread.h"

#include "worker.h"

#include <QCoreApplication>

static WorkerThread *theThread = nullptr;
static Internal *theInternal = nullptr;

void WorkerThread::run()
{
    auto *worker = new Worker(m_internal);
    connect(qApp, &QCoreApplication::aboutToQuit, worker, &Worker::finalize);
    // Queued, so that initialize() runs as an event once exec() has started the loop.
    QMetaObject::invokeMethod(worker, "initialize", Qt::QueuedConnection);
    exec();
    // The machines clean up the devices (flows, clients, consoles) before the
    // worker and its children go.
    worker->drainEcosystem();
    delete worker;
}

void startWorkerThread(Internal *internal)
{
    theInternal = internal;
    theThread = new WorkerThread(internal);
    theThread->start(QThread::InheritPriority);
}

void stopWorkerThread()
{
    if (!theThread || !theThread->isRunning())
        return;
    theThread->quit();
    theThread->wait();
    delete theThread;
    theThread = nullptr;
    theInternal = nullptr;
}

QThread *workerThread()
{
    return theThread;
}

Internal *workerInternal()
{
    return theInternal;
}
