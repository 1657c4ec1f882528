#pragma once

#include "command.h"

#include <QPointer>

// Re-synchronises one agent session as a step of a plan: calls the session's
// resync() and completes when it emits resyncFinished(). Any object with that
// slot and that signal will do.
class ResyncCommand : public Command
{
    Q_OBJECT

public:
    explicit ResyncCommand(QObject *parent = nullptr);

    QObject *device() const { return m_device; }
    // Replaces the session; one without resync() or resyncFinished() is
    // refused with a warning and leaves the command without a session.
    void setDevice(QObject *device);

protected:
    void onExecute() override;

private:
    QPointer<QObject> m_device;
    QMetaObject::Connection m_finished;
};
