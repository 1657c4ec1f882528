/*
 * Cleans up a device as a chain in which each reply starts the next step: wait for a variable,
 * check the console, destroy the flows run by run, purge the clients, pause, then call the
 * subclass's finished(). The runs come from a hash of first flow number to flow count, taken once
 * in begin(). A failed command is counted and the chain goes on, so the end is reached either way
 * and allOk() tells how it went.
 */
#include "cleanupstate.h"

#include "econames.h"
#include "ecostatemachine.h"
#include "ecotimings.h"

#include "base/trace.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

static int traceLevel = 1;

CleanUpState::CleanUpState(const QString &name, const QString &runsVariable, State *from)
    : State(name, from), m_runsVariable(runsVariable)
{
}

void CleanUpState::enterCleanUp(const QString &variable)
{
    machine()->beginCleanUp();
    m_waitVariable = variable;
    if (variable.isEmpty())
        begin();
    else
        waitFor(variable, &CleanUpState::begin);
}

// The runs are taken in ascending order of their first number, so the lines the
// device receives do not depend on the hash's order.
void CleanUpState::begin()
{
    // Once the runs are taken, another call must not take them again and start a second chain of
    // commands.
    if (m_begun)
        return;
    if (!m_waitVariable.isEmpty())
        stopWaitingFor(m_waitVariable);
    const bool connected = protocol() && protocol()->socket()->tcpSocket()->state() == QAbstractSocket::ConnectedState;
    // Only one reconnect is tried. When it fails, begin() runs again with the flag set and the
    // clean-up goes on without a connection instead of looping.
    if (!connected && !m_reconnectTried) {
        m_reconnectTried = true;
        reconnect();
        return;
    }
    m_begun = true;
    m_runTable = value(m_runsVariable).toHash();
    m_runsToDo = m_runTable.keys();
    // Compared as numbers, so "9" comes before "10", which a text sort would reverse. A key that
    // is no number counts as 0, sorts first and is skipped in destroyFlows().
    std::sort(m_runsToDo.begin(), m_runsToDo.end(),
              [](const QString &a, const QString &b) { return a.toUInt() < b.toUInt(); });
    destroyFlows();
}

void CleanUpState::reconnect()
{
    TlxProtocol *console = machine()->reopenConsole();
    if (!console) {
        begin();
        return;
    }
    notify(QStringLiteral("Ecosystem Traffic: reconnecting to device ") + deviceAlias() +
           QStringLiteral(" to clean it up..."));
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // A drop, a socket error and the timeout can all report the same failure. The first one stops
    // the timer and cuts the console's signals, so the others do not follow it.
    auto fail = [this, console, timer] {
        timer->stop();
        console->disconnect(this);
        SV_TRACE_WARNING << objectName() << "could not reopen the console";
        begin();
    };
    connect(console, &TlxProtocol::ready, this, [this, console, timer] {
        timer->stop();
        console->disconnect(this);
        reconnected(console);
    });
    connect(console, &TlxProtocol::disconnected, this, fail);
    connect(console, &TlxProtocol::socketError, this, fail);
    connect(timer, &QTimer::timeout, this, fail);
    timer->start(EcoTimings::current().commandTimeout);
}

void CleanUpState::reconnected(TlxProtocol *console)
{
    setProtocol(console);
    machine()->adoptConsole(console);
    begin();
}

void CleanUpState::destroyFlows()
{
    // Passes over invalid runs until one has flows left to destroy; with no runs left, or none at
    // all, the purge follows.
    while (m_leftInRun <= 0) {
        if (m_runsToDo.isEmpty()) {
            purgeClients();
            return;
        }
        const QString key = m_runsToDo.takeFirst();
        bool numberOk = false;
        const uint first = key.toUInt(&numberOk);
        const int count = m_runTable.value(key).toInt();
        // A run needs a first number from 1 to 65535 and a positive count: "abc", "0" and "65536"
        // are all skipped.
        if (!numberOk || first == 0 || first > 65535 || count <= 0) {
            SV_TRACE_WARNING << objectName() << "run" << key << "of" << count << "flows is not valid; skipped";
            continue;
        }
        m_next = first;
        m_leftInRun = count;
    }
    destroyNext();
}

// One "destroyFlow" in flight at a time, so that every reply is looked at.
void CleanUpState::destroyNext()
{
    const quint32 number = m_next;
    // The counters move on before the command is sent, so checkDestroyFlow() finds them up to
    // date. A run of 3 has 2 left after the first command and 0 after the third, whose reply leads
    // to the next run.
    m_next = ecoNextFlowNumber(m_next);
    --m_leftInRun;
    sendCommand(TlxRequest(QStringLiteral("destroyFlow"), {ecoFlowSuffix(number)}), &CleanUpState::checkDestroyFlow);
}

void CleanUpState::checkDestroyFlow()
{
    if (!replyOk()) {
        ++m_failures;
        SV_TRACE_WARNING << objectName() << "destroyFlow failed:" << response()->request().arguments();
    }
    if (m_leftInRun > 0)
        destroyNext();
    else
        destroyFlows();
}

void CleanUpState::purgeClients()
{
    announceStopping();
    sendCommand(TlxRequest(QStringLiteral("purge"), {QStringLiteral("clients")}), &CleanUpState::startSleep);
}

void CleanUpState::startSleep()
{
    if (!replyOk())
        ++m_failures;
    // The pause and the end follow a failed purge too.
    after(EcoTimings::current().cleanUpPause, &CleanUpState::done);
}

void CleanUpState::done()
{
    finished();
}
