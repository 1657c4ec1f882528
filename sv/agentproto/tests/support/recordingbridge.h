#pragma once

#include "agentproto/ambstatus.h"
#include "agentproto/devicestates.h"

#include <QPointer>
#include <QStringList>
#include <QThread>

// The GUI side of one device as the worker sees it: the slots its factory and
// device reach by connection, and the requests it sends.
class RecordingBridge : public QObject
{
    Q_OBJECT
public:
    QList<DeviceStates::State> states;
    QStringList errors;
    QPointer<QObject> device;
    AmbStatus status;
    bool wrongThread = false;

    DeviceStates::State lastState() const { return states.isEmpty() ? DeviceStates::Detached : states.last(); }

signals:
    void z_detach();
    void z_reserve();
    void z_release();
    void z_refresh();

private slots:
    void z_attached(QObject *live) { check(); device = live; }
    void z_stateChanged(DeviceStates::State state, bool) { check(); states << state; }
    void z_linkChanged(DeviceStates::Link) { check(); }
    void z_updated(const AmbStatus &record) { check(); status = record; }
    void z_error(const QString &text) { check(); errors << text; }

private:
    void check() { wrongThread = wrongThread || QThread::currentThread() != thread(); }
};
