#pragma once

#include "engine/manager.h"

#include <QThread>
#include <type_traits>

// The device manager in a worker thread of its own, as the model root runs it, with
// short request and console waits. Create it after SV_AGENTS is set: the manager
// opens its capture file at once.
class ManagerThread
{
public:
    ManagerThread();
    ~ManagerThread();
    ManagerThread(const ManagerThread &) = delete;
    ManagerThread &operator=(const ManagerThread &) = delete;

    Manager *manager() const { return m_manager; }

    // Runs `f` in the worker thread, waits for it and returns its result.
    template <typename F>
    auto run(F f)
    {
        if constexpr (std::is_void_v<decltype(f())>) {
            QMetaObject::invokeMethod(m_manager, f, Qt::BlockingQueuedConnection);
        } else {
            decltype(f()) result;
            QMetaObject::invokeMethod(m_manager, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread m_thread;
    Manager *m_manager;
};
