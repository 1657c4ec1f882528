#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

class Flow;

// Hands out the 16-bit flow numbers (1 to 65535, never 0, 65535 followed by 1) so
// that no two existing flows of agents or ecosystem devices share one, and counts
// the port offsets of consecutive traffic flows.
class FlowManager : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 MaxFlowNumber = 65535;
    // What allocate() returns when no run of the asked length is free.
    static constexpr int NoNumber = 0;

    explicit FlowManager(QObject *parent = nullptr);

    // Gives the flow the next free number and frees it when the flow is deleted; a
    // number the flow held from here before is freed first. False, with the flow left
    // unnumbered, when every number is in use.
    bool registerFlow(Flow *flow);
    // Frees the number registerFlow gave the flow, so that the flow can be registered
    // anew; nothing for a flow this manager did not number.
    void releaseFlow(Flow *flow);
    // Marks n consecutive free numbers in use and returns the first; NoNumber when
    // no such run exists. A count below 1 marks nothing and returns the next free
    // number.
    int allocate(int n);

    quint16 nextTcpPortOffset();
    quint16 nextUdpPortOffset();

    bool isInUse(quint32 number) const { return m_inUse.contains(number); }
    int inUseCount() const { return m_inUse.size(); }

public slots:
    // Frees the runs of a hash from a run's first number (decimal text) to its length.
    void deallocateEcosystemFlowNumbers(QVariant var);

private slots:
    void onFlowDestroyed(QObject *flow);

private:
    friend class FlowManagerProbe;

    static quint32 successor(quint32 number) { return number >= MaxFlowNumber ? 1 : number + 1; }
    // Advances the counter to the next number not in use; NoNumber when none is free.
    quint32 nextFree();

    int m_counter = 0;
    QSet<quint32> m_inUse;
    int m_tcpPortOffset = 0;
    int m_udpPortOffset = 0;
    QHash<QObject *, quint32> m_flowNumbers;
};
