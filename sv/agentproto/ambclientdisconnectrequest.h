#pragma once

#include "ambrequest.h"

// Asks an agent's wireless interface to leave its network (control word 0x41);
// the agent then returns it to its fallback network.
class AmbClientDisconnectRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 reason READ reason WRITE setReason)

public:
    explicit AmbClientDisconnectRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbFuture *concreteFuture() const { return m_future; }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    quint32 reason() const { return m_reason; }
    void setReason(quint32 reason) { m_reason = reason; }

public slots:
    // Index and reason as two big-endian words: the agent takes the
    // interface from the first.
    QByteArray toByteArray() const override;

private:
    AmbFuture *m_future;
    quint32 m_index = 0;
    quint32 m_reason = 0;
};
