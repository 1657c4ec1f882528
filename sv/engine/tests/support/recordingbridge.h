#pragma once

#include "device.h"

#include <QPointer>
#include <QStringList>
#include <QThread>

// The GUI side of one device as the worker sees it: the slots its factory and
// device reach by connection, and the requests it sends.
class RecordingBridge : public QObject
{
    Q_OBJECT
public:
    QList<Device::State> states;
    QStringList errors;
    QPointer<QObject> device;
    AmbStatus status;
    bool wrongThread = false;

    Device::State lastState() const { return states.isEmpty() ? Device::Detached : states.last(); }

signals:
    void z_detach();
    void z_reserve();
    void z_release();
    void z_refresh();

private slots:
    void z_attached(QObject *live) { check(); device = live; }
    void z_stateChanged(Device::State state, bool) { check(); states << state; }
    void z_linkChanged(Device::Link) { check(); }
    void z_updated(const AmbStatus &record) { check(); status = record; }
    void z_error(const QString &text) { check(); errors << text; }

private:
    void check() { wrongThread = wrongThread || QThread::currentThread() != thread(); }
};
