/*
 * Configures the manager before moving it, with its children, into the worker thread.
 */
#include "managerthread.h"

#include "engine/sessiontypes.h"

ManagerThread::ManagerThread() : m_manager(new Manager)
{
    registerSessionTypes();
    m_manager->setRequestTimeouts(3000, 3000, 300);
    m_manager->setConsoleTimeouts(3000, 3000);
    m_manager->moveToThread(&m_thread);
    // The manager is deleted in its own thread as that thread ends, before wait() returns.
    QObject::connect(&m_thread, &QThread::finished, m_manager, &QObject::deleteLater);
    m_thread.start();
}

ManagerThread::~ManagerThread()
{
    m_thread.quit();
    m_thread.wait();
}
