#include "cleanupstate.h"

#include "ecotimings.h"
#include "econames.h"

#include "model/trace.h"

#include <algorithm>

static int traceLevel = 1;

CleanUpState::CleanUpState(const QString &name, const QString &runsVariable, State *from)
    : State(name, from), m_runsVariable(runsVariable)
{
}

// The runs are taken in ascending order of their first number, so the lines the
// device receives do not depend on the hash's order.
void CleanUpState::begin()
{
    m_runTable = value(m_runsVariable).toHash();
    m_runsToDo = m_runTable.keys();
    std::sort(m_runsToDo.begin(), m_runsToDo.end(),
              [](const QString &a, const QString &b) { return a.toUInt() < b.toUInt(); });
    destroyFlows();
}

void CleanUpState::destroyFlows()
{
    while (m_leftInRun <= 0) {
        if (m_runsToDo.isEmpty()) {
            purgeClients();
            return;
        }
        const QString key = m_runsToDo.takeFirst();
        bool numberOk = false;
        const uint first = key.toUInt(&numberOk);
        const int count = m_runTable.value(key).toInt();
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
    after(EcoTimings::current().cleanUpPause, &CleanUpState::done);
}

void CleanUpState::done()
{
    finished();
}
