#pragma once

#include "ambmessage.h"
#include "ambsocket.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPointer>

class AmbFuture;
class AmbRequest;
class QTimer;

// The conversation with one agent: a queue of transactions over one socket,
// of which only the head is active. The head is numbered when it starts,
// carries the session's token, is resent every interval until an answer with
// its number arrives or its timeout expires, and its future is told the outcome.
//
// The eight virtual operations are the seam for a relayed conversation that
// shares this interface but wraps its messages for another transport.
class AmbProtocol : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool debug READ debug WRITE setDebug)
    Q_PROPERTY(int interval READ interval)
    Q_PROPERTY(int timeout READ timeout)
    Q_PROPERTY(quint32 token READ token WRITE setToken)

public:
    static constexpr int DefaultTimeout = 6000;
    static constexpr int DefaultInterval = 500;
    // Added to a transaction's timeout so that its last resend still gets a chance.
    static constexpr int TimeoutGrace = 100;

    explicit AmbProtocol(QObject *parent = nullptr);
    // Fails every pending future, so that nothing waits for ever on a
    // conversation that is gone.
    ~AmbProtocol() override;

    // The trace level of the protocol's source, shared by every protocol;
    // above 1 it writes the per-transaction lines.
    static void setTraceLevel(int level);

    bool debug() const;
    void setDebug(bool on);
    int interval() const;
    int timeout() const;
    quint32 token() const { return m_token; }
    void setToken(quint32 token) { m_token = token; }

    AmbSocket *socket() const { return m_socket; }

signals:
    void connected();
    void disconnected();
    void socketError(QAbstractSocket::SocketError error);

public slots:
    void connectToHost(const QHostAddress &address, quint16 port = AmbSocket::DefaultPort);
    virtual void disconnectFromHost();
    virtual void sendMessage(AmbMessage *message, AmbFuture *future, int timeout, int interval);
    virtual void sendRequest(AmbRequest *request, int timeout = DefaultTimeout, int interval = DefaultInterval);

protected slots:
    virtual void onDisconnect();
    virtual void onRecvMessage(const AmbMessage &msg);
    virtual void onSocketError(QAbstractSocket::SocketError error);
    virtual void onInterval();
    virtual void onTimeout();

protected:
    // For a relayed protocol: the timers only; it has no socket of its own and
    // keeps its own queue.
    struct NoSocket {};
    AmbProtocol(NoSocket, QObject *parent);

    struct Transaction
    {
        AmbMessage message;
        int timeout = DefaultTimeout;
        int interval = DefaultInterval;
        QPointer<AmbFuture> future;
    };

    void stopTimers();
    void startTimers(const Transaction &transaction);

    QTimer *m_intervalTimer;
    QTimer *m_timeoutTimer;
    quint32 m_transactionCounter = 0;
    quint32 m_token = 0;

private:
    void setUpTimers();
    void enqueue(Transaction *transaction);
    void startTransaction();
    Transaction *takeHead();
    // Empties the queue and fails every future in it.
    void failAll();

    AmbSocket *m_socket;
    QList<Transaction *> m_queue;
    bool m_closing = false;
};
