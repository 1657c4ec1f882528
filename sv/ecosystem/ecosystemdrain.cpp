/*
 * Asks the machines to stop, then pumps the thread's events by hand in short slices until no
 * machine is left or the time bound is reached.
 */
#include "ecosystemdrain.h"

#include "ecosystem.h"

#include "base/trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

static int traceLevel = 1;

bool drainEcosystem(Ecosystem *ecosystem, int boundMs)
{
    if (!ecosystem)
        return true;
    ecosystem->shutdown();
    QElapsedTimer clock;
    clock.start();
    while (ecosystem->hasMachines() && clock.elapsed() < boundMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents() leaves deferred deletes alone when no event loop runs around it, so
        // objects released with deleteLater() would otherwise stay alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    if (ecosystem->hasMachines()) {
        SV_TRACE_WARNING << ecosystem->objectName() << "machines still cleaning up after" << boundMs
                         << "ms; left behind";
        return false;
    }
    return true;
}
