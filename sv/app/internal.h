#pragma once

#include "base/notice.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

class Worker;

// The GUI thread's side of the worker thread: starts it, waits until its Worker
// exists, delivers notices from any thread, and stops the thread when deleted.
class Internal : public QObject
{
    Q_OBJECT
public:
    // Returns only after the worker thread has handed its Worker over.
    explicit Internal(Notifications *notifications);
    // Quits the worker thread and waits for it; the Worker dies in that thread.
    ~Internal() override;

    Worker *worker() const { return m_worker; }
    // Called once, from the worker thread.
    void setWorker(Worker *worker);

    // Delivers a notice from any thread to the GUI thread's Notifications.
    void post(const Notice &notice);

private:
    Worker *m_worker = nullptr;
    QMutex m_mutex;
    QWaitCondition m_workerSet;
    NoticeRouter m_router;
};
