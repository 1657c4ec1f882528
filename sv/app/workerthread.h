#pragma once

#include <QThread>

class Internal;

// The back end's thread: it creates the Worker, runs its event loop and deletes the
// Worker (with all its children) in this thread when the loop quits.
class WorkerThread : public QThread
{
    Q_OBJECT
public:
    explicit WorkerThread(Internal *internal) : m_internal(internal) {}

protected:
    void run() override;

private:
    Internal *m_internal;
};

// Creates the one worker thread of the process and starts it.
void startWorkerThread(Internal *internal);
// Quits the worker thread's loop and waits for it without a limit; nothing happens
// when it is not running.
void stopWorkerThread();
// The running worker thread, or null.
QThread *workerThread();
// The Internal that started the running worker thread, or null. Set before the
// thread starts, so that code in the thread may use it from its first event on.
Internal *workerInternal();
