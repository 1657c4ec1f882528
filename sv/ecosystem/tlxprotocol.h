#pragma once

#include "tlxrequest.h"
#include "tlxresponse.h"
#include "tlxsocket.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

// A numbered command queue over one console connection: one command in flight at a
// time, each with its own time-out, replies matched by their "commandID".
class TlxProtocol : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeout = 60000;
    // What a command that times out receives as its reply.
    static const QByteArray TimeoutReply;
    // What a request that may not be sent (a line break in it) receives.
    static const QByteArray RefusedReply;

    explicit TlxProtocol(QObject *parent = nullptr);

    TlxSocket *socket() const { return m_socket; }

public slots:
    // Each form resets the request ids, then logs the socket in.
    void login(const QHostAddress &address, quint16 port, const QString &userName);
    void login(const QHostAddress &address, quint16 port);
    void login(const QHostAddress &address);
    // "quit", unnumbered and unqueued.
    void logout();
    // Queues the command; the caller owns the returned response.
    TlxResponse *send(const TlxRequest &request, int timeout = DefaultTimeout);

signals:
    void ready(const QString &deviceType);
    void disconnected();
    void socketError(QAbstractSocket::SocketError error);

private slots:
    void onDisconnect();
    void onResponse(const QByteArray &data);
    void onSocketError(QAbstractSocket::SocketError error);
    void onTimeout();

private:
    struct Transaction
    {
        quint32 id;
        int timeout;
        QByteArray line;
        QList<QByteArray> secrets;
        QPointer<TlxResponseImpl> response;
    };

    void startNext();
    // Takes the command in flight off the queue and hands it its reply.
    void answerHead(const QByteArray &data);

    TlxSocket *m_socket;
    QTimer m_timer;
    quint32 m_lastId = 0;
    QList<Transaction> m_queue;
};
