/*
 * Keeps the set of flow numbers in use and a counter that walks round the range in search of free
 * ones. Single flows and runs both draw from nextFree(), which moves the counter but marks
 * nothing; the callers mark what they keep. A registered flow gives its number back when it is
 * destroyed, while a run stays taken until it is deallocated by its first number and length.
 */
#include "flowmanager.h"

#include "agentproto/flow.h"
#include "base/trace.h"

static int traceLevel = 1;

FlowManager::FlowManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("flowManager"));
}

quint32 FlowManager::nextFree()
{
    // With every number taken, the search loop below would never end.
    if (m_inUse.size() >= int(MaxFlowNumber)) {
        SV_TRACE_ERROR << objectName() << "every flow number is in use";
        return NoNumber;
    }
    // The search starts behind the last number drawn, so a freed number is not reused until the
    // counter comes round: at 65535 with 1 in use, the result is 2.
    quint32 number = m_counter;
    do
        number = successor(number);
    while (m_inUse.contains(number));
    m_counter = int(number);
    return number;
}

bool FlowManager::registerFlow(Flow *flow)
{
    const quint32 number = nextFree();
    if (number == NoNumber)
        return false;
    m_inUse.insert(number);
    m_flowNumbers.insert(flow, number);
    flow->setFlowNumber(number);
    connect(flow, &QObject::destroyed, this, &FlowManager::onFlowDestroyed);
    return true;
}

int FlowManager::allocate(int n)
{
    quint32 first = nextFree();
    if (first == NoNumber || n < 1)
        return int(first);
    if (n > 1) {
        if (m_inUse.size() + n > int(MaxFlowNumber)) {
            SV_TRACE_ERROR << objectName() << "no" << n << "flow numbers are free";
            return NoNumber;
        }
        // After one round of the free numbers plus one run the search gives up.
        const int freeCount = int(MaxFlowNumber) - m_inUse.size();
        int run = 1;
        quint32 previous = first;
        for (int drawn = 1; run < n; ++drawn) {
            if (drawn >= freeCount + n) {
                SV_TRACE_ERROR << objectName() << "no run of" << n << "free flow numbers";
                return NoNumber;
            }
            // With only 3 in use and the counter at 0, a run of three draws 1 and 2, restarts at 4
            // and ends with 4, 5, 6.
            const quint32 number = nextFree();
            if (number == successor(previous)) {
                ++run;
            } else {
                first = number;
                run = 1;
            }
            previous = number;
        }
    }
    // Marking waits until the run is complete, so a failed search leaves no number in use.
    quint32 number = first;
    for (int i = 0; i < n; ++i, number = successor(number))
        m_inUse.insert(number);
    return int(first);
}

void FlowManager::deallocateEcosystemFlowNumbers(QVariant var)
{
    const QVariantHash runs = var.toHash();
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        const int count = it.value().toInt();
        // A key that is not a number reads as 0 and frees nothing. Key 65534 with length 3 frees
        // 65534, 65535 and 1.
        quint32 number = it.key().toUInt();
        for (int i = 0; i < count && number >= 1 && number <= MaxFlowNumber; ++i, number = successor(number))
            m_inUse.remove(number);
    }
}

void FlowManager::onFlowDestroyed(QObject *flow)
{
    // The pointer serves only as a key, as the Flow part is already destroyed. An unknown one
    // yields 0, which is never in use.
    m_inUse.remove(m_flowNumbers.take(flow));
}

quint16 FlowManager::nextTcpPortOffset()
{
    // Runs from 0 to 32767 and then starts again at 0.
    return quint16(m_tcpPortOffset++ % 32768);
}

quint16 FlowManager::nextUdpPortOffset()
{
    return quint16(m_udpPortOffset++ % 32768);
}
