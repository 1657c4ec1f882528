#pragma once

#include <QObject>

class Ecosystem;
class Internal;
class Manager;
class Repository;
class Surveyor;

// Root of everything that lives in the worker thread. Created and deleted in that
// thread; its children are the Surveyor, the Manager, the Ecosystem and the
// Repository, made in this order by initialize().
class Worker : public QObject
{
    Q_OBJECT
public:
    explicit Worker(Internal *internal);
    ~Worker() override;

    Surveyor *surveyor() const { return m_surveyor; }
    Manager *manager() const { return m_manager; }
    Ecosystem *ecosystem() const { return m_ecosystem; }
    Repository *repository() const { return m_repository; }

    // How long the end of the thread waits for the ecosystem machines to clean up.
    static constexpr int EcosystemDrainBound = 15000;
    // Stops the ecosystem machines and lets them clean up, at most `boundMs`; true
    // when all have ended. Run by the thread after its event loop has stopped.
    bool drainEcosystem(int boundMs = EcosystemDrainBound);

private slots:
    void initialize();
    // Runs when the application is about to quit.
    void finalize();

private:
    friend class WorkerThread;

    Internal *m_internal;
    Surveyor *m_surveyor = nullptr;
    Manager *m_manager = nullptr;
    Ecosystem *m_ecosystem = nullptr;
    Repository *m_repository = nullptr;
};
