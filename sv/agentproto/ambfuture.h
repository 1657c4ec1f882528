#pragma once

#include "amberror.h"
#include "ambmessage.h"

#include <QAbstractSocket>
#include <QObject>

// How one transaction of a request ended. The protocol tells the future
// synchronously; subclasses decode answers into value records.
class AmbFuture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state)

public:
    enum State { Active = 0, Complete = 1, Timeout = 2, Error = 3 };
    Q_ENUM(State)

    explicit AmbFuture(QObject *parent = nullptr);

    State state() const { return m_state; }

signals:
    void completed();
    void timeout();
    void error(const QString &errorString);
    void deviceError(AMB::Error devError, qint32 systemError);

public slots:
    void startTransaction();
    void decodeMessage(const AmbMessage &msg);
    void setTimeout();
    void setProtocolError(const QString &errorString);
    void setDeviceError(AMB::Error deviceError, qint32 systemError, const QString &errorString);
    void setSocketError(QAbstractSocket::SocketError socketError, const QString &errorString);

protected:
    virtual void onStartTransaction();
    virtual bool acceptMessage(const AmbMessage &msg);
    // Answers other than the command response. The base completes an answer
    // without payload and fails one with a payload.
    virtual void doDecodeMessage(const AmbMessage &msg);
    // The command response: code 0 completes, any other code is a device error.
    virtual void onCommandResponse(const AmbMessage &msg, AMB::Error code, qint32 systemError,
                                   const QString &text);

    void setComplete();

private:
    State m_state = Complete;
};
