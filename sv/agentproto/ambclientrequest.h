#pragma once

#include "ambclient.h"
#include "ambindexrequest.h"

// Decodes the agent's interface-info answer (control word 0x30) into an AmbClient.
class AmbClientFuture : public AmbFuture
{
    Q_OBJECT

public:
    explicit AmbClientFuture(QObject *parent = nullptr);

    static AmbClient decodeClient(const AmbMessage &msg);

signals:
    void decoded(const AmbClient &client);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks an agent about one interface's identity, association and addressing (control word 0x24).
class AmbClientRequest : public AmbIndexRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbClientFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbClientRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbClientFuture *concreteFuture() const { return m_future; }

private:
    AmbClientFuture *m_future;
};
