#pragma once

#include "devicemodel.h"
#include "fault.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class RequestLog;

// One box's console on TCP: the "Hit Enter to proceed: " and "Enter username: "
// dialogue, a banner naming the box, then one tagged reply per request line, each
// ended by "\r\nready>". "quit" closes the connection. Fault switches of this box
// change the replies.
class ConsoleServer : public QObject
{
    Q_OBJECT
public:
    ConsoleServer(DeviceModel *model, RequestLog *log, QObject *parent = nullptr);
    ~ConsoleServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    void setFaults(const FaultList &faults);

signals:
    // After every command: the model's state may have changed.
    void commandHandled();

private:
    struct Session;
    void onNewConnection();
    void onReadyRead(Session *session);
    void handleLine(Session *session, const QByteArray &line);
    const Fault *faultFor(const QString &command, const QStringList &arguments);

    DeviceModel *m_model;
    RequestLog *m_log;
    QTcpServer *m_server;
    QList<Session *> m_sessions;
    FaultList m_faults;
};
