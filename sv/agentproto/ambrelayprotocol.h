#pragma once

#include "ambprotocol.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <memory>

// The conversation with an agent that is reached through the reservation &
// relay server. It has the interface of AmbProtocol, but wraps each request's
// whole datagram into a relay message (control word 0x3E) for the agent's
// endpoint id, sends it over the server client's socket, and hands the
// agent's unwrapped answer to the request's future.
//
// The socket is shared: every relayed protocol attached to it sees every
// datagram and keeps those whose reservation token is its relay id.
class AmbRelayProtocol : public AmbProtocol
{
    Q_OBJECT
    Q_PROPERTY(quint32 destId READ destId WRITE setDestId)
    Q_PROPERTY(QString destTag READ destTag WRITE setDestTag)
    Q_PROPERTY(QHostAddress destAddress READ destAddress WRITE setDestAddress)
    Q_PROPERTY(quint32 destService READ destService WRITE setDestService)
    Q_PROPERTY(quint32 srcId READ srcId WRITE setSrcId)
    Q_PROPERTY(QString srcTag READ srcTag WRITE setSrcTag)
    Q_PROPERTY(QHostAddress srcAddress READ srcAddress WRITE setSrcAddress)
    Q_PROPERTY(quint32 srcService READ srcService WRITE setSrcService)

public:
    explicit AmbRelayProtocol(QObject *parent = nullptr);
    // Fails every pending future, as AmbProtocol does.
    ~AmbRelayProtocol() override;

    // The id stamped as reservation token into every outer message; also the
    // number in the object name "ambrelay<id>".
    quint32 relayId() const { return m_relayId; }

    // Shares the server client's socket. When that socket is destroyed, every
    // pending future fails and later requests fail at once.
    void attachSocket(AmbSocket *socket);
    AmbSocket *sharedSocket() const { return m_socket; }

    quint32 destId() const { return m_destId; }
    void setDestId(quint32 id) { m_destId = id; }
    QString destTag() const { return m_destTag; }
    void setDestTag(const QString &tag) { m_destTag = tag; }
    QHostAddress destAddress() const { return m_destAddress; }
    void setDestAddress(const QHostAddress &address) { m_destAddress = address; }
    quint32 destService() const { return m_destService; }
    void setDestService(quint32 service) { m_destService = service; }
    quint32 srcId() const { return m_srcId; }
    void setSrcId(quint32 id) { m_srcId = id; }
    QString srcTag() const { return m_srcTag; }
    void setSrcTag(const QString &tag) { m_srcTag = tag; }
    QHostAddress srcAddress() const { return m_srcAddress; }
    void setSrcAddress(const QHostAddress &address) { m_srcAddress = address; }
    quint32 srcService() const { return m_srcService; }
    void setSrcService(quint32 service) { m_srcService = service; }

public slots:
    void disconnectFromHost() override;
    void sendMessage(AmbMessage *message, AmbFuture *future, int timeout, int interval) override;
    void sendRequest(AmbRequest *request, int timeout = DefaultTimeout, int interval = DefaultInterval) override;

protected slots:
    void onDisconnect() override;
    void onRecvMessage(const AmbMessage &msg) override;
    void onSocketError(QAbstractSocket::SocketError error) override;
    void onInterval() override;
    void onTimeout() override;

private:
    // The outer message with its future (null for a wrapped request), and for
    // a wrapped request the inner transaction: the request's message and future.
    struct RelayTransaction
    {
        Transaction outer;
        std::unique_ptr<Transaction> inner;
    };
    using RelayTransactionPtr = std::unique_ptr<RelayTransaction>;

    void onSharedSocketDisconnected();
    void onSocketGone();
    void enqueue(RelayTransactionPtr transaction);
    void startTransaction();
    RelayTransactionPtr takeHead();
    // Unwraps the head's relayed answer into `inner`; false when the answer
    // is not for the head (it is then dropped and the head keeps waiting).
    bool unwrapAnswer(const RelayTransaction &head, const AmbMessage &msg, AmbMessage &inner) const;
    void send(const AmbMessage &message);
    void failAll(const QString &reason);

    const quint32 m_relayId;
    quint32 m_relayCounter = 0;
    QPointer<AmbSocket> m_socket;
    // Its disconnect has been passed on; its destruction then adds nothing.
    bool m_socketDown = false;
    bool m_closing = false;
    QList<RelayTransaction *> m_queue;

    quint32 m_destId = 0;
    QString m_destTag;
    QHostAddress m_destAddress;
    quint32 m_destService = 0;
    quint32 m_srcId = 0;
    QString m_srcTag;
    QHostAddress m_srcAddress;
    quint32 m_srcService = 0;
};
