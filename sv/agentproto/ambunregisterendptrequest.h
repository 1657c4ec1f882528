/*
 * Holds the id and public address an endpoint signs off with and serializes them together with the
 * inherited endpoint data.
 */
#pragma once

#include "ambendptrequest.h"

// Signs an endpoint off at the reservation & relay server (control word 54).
// Nothing answers it, so it has no future.
class AmbUnRegisterEndptRequest : public AmbEndptRequest
{
    Q_OBJECT
    Q_PROPERTY(quint32 reposId READ reposId WRITE setReposId)
    Q_PROPERTY(QHostAddress publicAddress READ publicAddress WRITE setPublicAddress)
    Q_PROPERTY(quint32 publicPort READ publicPort WRITE setPublicPort)

public:
    // 128 name bytes, 4 for the id, 24 for the public address and 60 reserved make 216, which
    // leaves 200 for the type and private addresses.
    static constexpr int PayloadSize = 416;

    explicit AmbUnRegisterEndptRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return nullptr; }

    quint32 reposId() const { return m_reposId; }
    void setReposId(quint32 id) { m_reposId = id; }
    QHostAddress publicAddress() const { return m_publicAddress; }
    void setPublicAddress(const QHostAddress &address) { m_publicAddress = address; }
    // 32 bits wide because the address record carries the port as a 32-bit word.
    quint32 publicPort() const { return m_publicPort; }
    void setPublicPort(quint32 port) { m_publicPort = port; }

public slots:
    QByteArray toByteArray() const override;

private:
    quint32 m_reposId = 0;
    QHostAddress m_publicAddress;
    quint32 m_publicPort = 0;
};
