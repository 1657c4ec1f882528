#pragma once

#include "ambrequest.h"
#include "ambstat.h"

// Decodes the agent's statistics answer (control word 0x2F) into an AmbStat.
class AmbStatFuture : public AmbFuture
{
    Q_OBJECT

public:
    // What the decoder reads of the answer's payload; the rest is not used.
    static constexpr int DecodedPayloadSize = 436;

    explicit AmbStatFuture(QObject *parent = nullptr);

    // Fields past the end of a short payload read as 0.
    static AmbStat decodeStat(const AmbMessage &msg);

signals:
    void decoded(const AmbStat &stat);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks an agent for the counters of one flow (control word 0x21, no payload;
// the flow number travels in the header).
class AmbStatRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbStatFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbStatRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    quint32 flowNum() const override { return m_flowNum; }
    void setFlowNum(quint32 flowNum) { m_flowNum = flowNum; }
    AmbFuture *future() const override { return m_future; }
    AmbStatFuture *concreteFuture() const { return m_future; }

private:
    AmbStatFuture *m_future;
    quint32 m_flowNum = 0;
};
