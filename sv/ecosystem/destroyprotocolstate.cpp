/*
 * Logs out and waits for the device to close the console, with a timer bounding the wait. A
 * console already closed, a normal close, a loss and a timeout all meet in done(), which ends the
 * machine.
 */
#include "destroyprotocolstate.h"

#include "ecotimings.h"

#include "base/trace.h"

#include <QTcpSocket>

static int traceLevel = 1;

DestroyProtocolState::DestroyProtocolState(State *from) : State(QStringLiteral("DestroyProtocolState"), from)
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &DestroyProtocolState::onCloseTimeout);
}

void DestroyProtocolState::destroyProtocol()
{
    TlxProtocol *console = protocol();
    if (!console || console->socket()->tcpSocket()->state() != QAbstractSocket::ConnectedState) {
        // Queued, so that the state is not left from within its own entry.
        QMetaObject::invokeMethod(this, &DestroyProtocolState::done, Qt::QueuedConnection);
        return;
    }
    connect(console, &TlxProtocol::disconnected, this, &DestroyProtocolState::done);
    m_closeTimer.start(EcoTimings::current().quitWait);
    console->logout();
}

void DestroyProtocolState::done()
{
    // More than one of these events can arrive; those after the first find the state no longer
    // current.
    if (!isCurrent())
        return;
    m_closeTimer.stop();
    if (protocol())
        protocol()->disconnect(this);
    moveTo(nullptr);
}

void DestroyProtocolState::onCloseTimeout()
{
    SV_TRACE_WARNING << objectName() << "the device kept the console open after quit";
    notify(QStringLiteral("Ecosystem Traffic: device ") + deviceAlias() +
           QStringLiteral(" did not close its console after logout; the connection is dropped"));
    if (protocol()) {
        // Disconnected first, because abort() can report the close at once and would run done()
        // from inside this call.
        protocol()->disconnect(this);
        protocol()->socket()->tcpSocket()->abort();
    }
    done();
}
