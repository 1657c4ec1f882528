/*
 * Drives a device through the meta-object system by method name, so the device needs no common
 * base class. setDevice() checks and wires it, onExecute() starts it, and its signal completes the
 * command.
 */
#include "resynccommand.h"

#include "base/trace.h"

#include <QMetaMethod>

static int traceLevel = 1;

static bool canResync(const QObject *device)
{
    const QMetaObject *meta = device->metaObject();
    return meta->indexOfMethod("resync()") >= 0 && meta->indexOfSignal("resyncFinished()") >= 0;
}

ResyncCommand::ResyncCommand(QObject *parent)
    : Command(parent)
{
}

void ResyncCommand::setDevice(QObject *device)
{
    if (m_device)
        disconnect(m_finished);
    m_device = nullptr;
    if (!device)
        return;
    if (!canResync(device)) {
        SV_TRACE_WARNING << objectName() << "ResyncCommand::setDevice" << device->metaObject()->className()
                         << "has no resync() and resyncFinished()";
        return;
    }
    m_device = device;
    m_finished = connect(device, SIGNAL(resyncFinished()), this, SLOT(setComplete()));
}

void ResyncCommand::onExecute()
{
    // The QPointer turns null when the device is destroyed, so a session lost after setDevice()
    // also ends here.
    if (!m_device) {
        setStatusAndError(QStringLiteral("device not set"));
        return;
    }
    // A direct call may emit resyncFinished() before it returns; the connection made in
    // setDevice() already catches that.
    QMetaObject::invokeMethod(m_device, "resync", Qt::DirectConnection);
}
