#pragma once

#include "ambrequest.h"

// Emits reserved() with the agent's token when the agent accepts a reservation.
class AmbReserveFuture : public AmbFuture
{
    Q_OBJECT

public:
    explicit AmbReserveFuture(QObject *parent = nullptr);

signals:
    void reserved(quint32 reserveToken);

protected:
    void onCommandResponse(const AmbMessage &msg, AMB::Error code, qint32 systemError,
                           const QString &text) override;
};

// Takes an agent for this program (control word 0x82). Every reserve request
// of the process carries the same token, drawn once at random.
class AmbReserveRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbReserveFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(QString bindingTag READ bindingTag WRITE setBindingTag)
    Q_PROPERTY(quint32 brokerAddress READ brokerAddress WRITE setBrokerAddress)
    Q_PROPERTY(quint32 brokerService READ brokerService WRITE setBrokerService)

public:
    static constexpr int PayloadSize = 204;
    static constexpr int TagFieldSize = 128;

    explicit AmbReserveRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    quint32 reserveToken() const override { return m_reserveToken; }
    AmbFuture *future() const override { return m_future; }
    AmbReserveFuture *concreteFuture() const { return m_future; }

    QString bindingTag() const { return m_bindingTag; }
    // An empty tag brings back the default tag.
    void setBindingTag(const QString &tag);
    quint32 brokerAddress() const { return m_brokerAddress; }
    void setBrokerAddress(quint32 address) { m_brokerAddress = address; }
    quint32 brokerService() const { return m_brokerService; }
    void setBrokerService(quint32 service) { m_brokerService = service; }

    // The process-wide token: the first non-zero of at most 100 outputs of a
    // freshly seeded Mersenne Twister, drawn at the first call.
    static quint32 processReserveToken();
    // "<NV_BINDING_TAG>:<pid>:sv", else "<host>:<user>:<pid>:sv".
    static QString defaultBindingTag();

public slots:
    QByteArray toByteArray() const override;

private:
    AmbReserveFuture *m_future;
    quint32 m_reserveToken;
    QString m_bindingTag;
    quint32 m_brokerAddress = 0;
    quint32 m_brokerService = 0;
};
