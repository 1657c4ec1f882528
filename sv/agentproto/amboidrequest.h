#pragma once

#include "amboid.h"
#include "ambrequest.h"

// Decodes the agent's OID answer (control word 0x32) into an AmbOid.
class AmbOidFuture : public AmbFuture
{
    Q_OBJECT

public:
    static constexpr int MaxValueSize = 1024;

    explicit AmbOidFuture(QObject *parent = nullptr);

    // The value is the first `length` bytes of the 1024-byte field: all of
    // them when the length is larger, none when it is negative.
    static AmbOid decodeOid(const AmbMessage &msg);

signals:
    void decoded(const AmbOid &oid);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks an agent to read one driver OID of one interface (control word 0x26).
class AmbOidRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbOidFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 code READ code WRITE setCode)

public:
    explicit AmbOidRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbOidFuture *concreteFuture() const { return m_future; }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    quint32 code() const { return m_code; }
    void setCode(quint32 code) { m_code = code; }

public slots:
    // Index and code as two big-endian words, nothing after them.
    QByteArray toByteArray() const override;

private:
    AmbOidFuture *m_future;
    quint32 m_index = 0;
    quint32 m_code = 0;
};
