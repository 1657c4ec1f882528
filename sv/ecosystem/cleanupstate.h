#pragma once

#include "state.h"

#include <QStringList>
#include <QVariantHash>

// The clean-up shared by both machines: destroy, by flow number, the flows whose
// receiving end is on this device, purge its clients, pause, report and log out.
// A clean-up that has begun runs to its end; a stop does nothing.
class CleanUpState : public State
{
    Q_OBJECT
public:
    void stop() override {}
    // A dropped console answers the command in flight as failed, so the clean-up
    // still reaches its end (and its logout, which then ends at once).
    void consoleLost() override { failPendingReply(); }

protected:
    CleanUpState(const QString &name, const QString &runsVariable, State *from);

    // Tells the partner machine to stop, then waits for `variable` (none: at once)
    // before it takes the runs and starts destroying them.
    void enterCleanUp(const QString &variable);
    // Whether every command so far was answered ok.
    bool allOk() const { return m_failures == 0; }
    virtual void announceStopping() = 0;
    virtual void finished() = 0;

private slots:
    void begin();
    void destroyFlows();
    void checkDestroyFlow();
    void purgeClients();
    void startSleep();
    void done();

private:
    void destroyNext();
    // A console that dropped is opened again, so the device is still cleaned up.
    void reconnect();
    void reconnected(TlxProtocol *console);

    QString m_runsVariable;
    QVariantHash m_runTable;
    QStringList m_runsToDo;
    quint32 m_next = 0;
    int m_leftInRun = 0;
    int m_failures = 0;
    QString m_waitVariable;
    bool m_begun = false;
    bool m_reconnectTried = false;
};
