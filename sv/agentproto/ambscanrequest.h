#pragma once

#include "ambindexrequest.h"

// Makes an agent start a WiFi scan on one interface (control word 0x8A); the
// agent answers with the command response.
class AmbScanRequest : public AmbIndexRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbFuture *concreteFuture READ concreteFuture)

public:
    explicit AmbScanRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbFuture *concreteFuture() const { return m_future; }

private:
    AmbFuture *m_future;
};
