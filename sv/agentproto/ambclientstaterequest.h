#pragma once

#include "ambclientstate.h"
#include "ambindexrequest.h"

// Decodes the agent's interface-change answer (control word 0x31) into an AmbClientState.
class AmbClientStateFuture : public AmbFuture
{
    Q_OBJECT

public:
    explicit AmbClientStateFuture(QObject *parent = nullptr);

    static AmbClientState decodeClientState(const AmbMessage &msg);

signals:
    void decoded(const AmbClientState &state);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks an agent for one interface's recent state changes (control word 0x25).
class AmbClientStateRequest : public AmbIndexRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbClientStateFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbClientStateRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbClientStateFuture *concreteFuture() const { return m_future; }

private:
    AmbClientStateFuture *m_future;
};
