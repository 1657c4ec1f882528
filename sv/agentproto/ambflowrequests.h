#pragma once

#include "ambrequest.h"

// A request about one agent flow, answered only by the command response. The
// flow number travels in the header; the owning command sets it.
class AmbFlowRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbFlowRequest(QObject *parent = nullptr);

    quint32 flowNum() const override { return m_flowNum; }
    void setFlowNum(quint32 flowNum) { m_flowNum = flowNum; }
    AmbFuture *future() const override { return m_future; }
    AmbFuture *concreteFuture() const { return m_future; }

private:
    AmbFuture *m_future;
    quint32 m_flowNum = 0;
};

// Starts sourcing (control word 0x11) on the flow named in the header, or on
// every source flow of the agent with flow number 0. 80-byte payload.
class AmbFlowStartRequest : public AmbFlowRequest
{
    Q_OBJECT
    Q_PROPERTY(quint32 payload READ payload WRITE setPayload)
    Q_PROPERTY(quint32 payloadSize READ payloadSize WRITE setPayloadSize)
    Q_PROPERTY(quint32 rate READ rate WRITE setRate)
    Q_PROPERTY(quint32 numFrames READ numFrames WRITE setNumFrames)

public:
    static constexpr int PayloadSize = 80;

    explicit AmbFlowStartRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;

    quint32 payload() const { return m_payload; }
    void setPayload(quint32 fill) { m_payload = fill; }
    quint32 payloadSize() const { return m_payloadSize; }
    void setPayloadSize(quint32 size) { m_payloadSize = size; }
    quint32 rate() const { return m_rate; }
    void setRate(quint32 rate) { m_rate = rate; }
    quint32 numFrames() const { return m_numFrames; }
    void setNumFrames(quint32 frames) { m_numFrames = frames; }

public slots:
    QByteArray toByteArray() const override;

private:
    quint32 m_payload = 0;
    quint32 m_payloadSize = 64;
    quint32 m_rate = 100;
    quint32 m_numFrames = 300;
};

// Stops sourcing on a flow (control word 0x12, no payload).
class AmbFlowStopRequest : public AmbFlowRequest
{
    Q_OBJECT

public:
    explicit AmbFlowStopRequest(QObject *parent = nullptr);
    quint32 controlWord() const override;
};

// Closes a flow's socket; its statistics stay readable (control word 0x88, no payload).
class AmbFlowDisconnectRequest : public AmbFlowRequest
{
    Q_OBJECT

public:
    explicit AmbFlowDisconnectRequest(QObject *parent = nullptr);
    quint32 controlWord() const override;
};

// Removes a flow, or every flow with flow number 0 (control word 0x86, no payload).
class AmbFlowDestroyRequest : public AmbFlowRequest
{
    Q_OBJECT

public:
    explicit AmbFlowDestroyRequest(QObject *parent = nullptr);
    quint32 controlWord() const override;
};
