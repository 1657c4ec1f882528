#pragma once

#include "ambrequest.h"
#include "ambstatus.h"

// Decodes the agent's status answer (control word 0x81) into an AmbStatus.
class AmbStatusFuture : public AmbFuture
{
    Q_OBJECT

public:
    // The active-interface word describes at most this many interfaces, and
    // an agent's interface table holds no more.
    static constexpr quint32 MaxInterfaces = 32;

    explicit AmbStatusFuture(QObject *parent = nullptr);

    static AmbStatus decodeStatus(const AmbMessage &msg);

signals:
    void decoded(const AmbStatus &cap);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks an agent what it is and whether it is free (control word 0x80, no payload).
class AmbStatusRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbStatusFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbStatusRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbStatusFuture *concreteFuture() const { return m_future; }

private:
    AmbStatusFuture *m_future;
};
