#pragma once

#include "ambrequest.h"

// Gives a reserved agent back (control word 0x84, no payload); the agent
// answers with the command response.
class AmbReleaseRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbReleaseRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbFuture *concreteFuture() const { return m_future; }

private:
    AmbFuture *m_future;
};
