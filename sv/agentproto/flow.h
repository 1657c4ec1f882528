#pragma once

#include "ambflowsetuprequest.h"
#include "ambprotocol.h"
#include "ambstat.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

class Command;
class ProtocolCommand;
class DestroyFlowCommand;
class DisconnectFlowCommand;
class ReadStatCommand;
class SetupFlowCommand;
class StopFlowCommand;

// The main program's handle on one traffic flow inside one agent. It holds the
// flow's parameters (views of its set-up command, so a write takes effect only
// while no set-up runs), drives the agent through set-up, stop, disconnect,
// destroy and statistics requests, and turns how each ended into a state and
// a signal. A flow is started by its set-up; whether a connecting flow found
// its peer shows in its statistics (AmbStat::tcpState), not in started().
class Flow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 flowNumber READ flowNumber WRITE setFlowNumber)
    Q_PROPERTY(quint32 rxFlowNumber READ rxFlowNumber WRITE setRxFlowNumber)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(AmbFlowSetupRequest::TrafficMode trafficMode READ trafficMode WRITE setTrafficMode)
    Q_PROPERTY(AmbFlowSetupRequest::EndPoint endPoint READ endPoint WRITE setEndPoint)
    Q_PROPERTY(AmbFlowSetupRequest::BindLevel bindLevel READ bindLevel WRITE setBindLevel)
    Q_PROPERTY(quint16 sourceService READ sourceService WRITE setSourceService)
    Q_PROPERTY(QHostAddress destinationAddress READ destinationAddress WRITE setDestinationAddress)
    Q_PROPERTY(quint16 destinationService READ destinationService WRITE setDestinationService)
    Q_PROPERTY(quint8 dscp READ dscp WRITE setDscp)
    Q_PROPERTY(AmbFlowSetupRequest::SchedulerMode schedulerMode READ schedulerMode WRITE setSchedulerMode)
    Q_PROPERTY(bool chained READ chained WRITE setChained)
    Q_PROPERTY(quint32 payload READ payload WRITE setPayload)
    Q_PROPERTY(quint32 payloadSize READ payloadSize WRITE setPayloadSize)
    Q_PROPERTY(quint32 rate READ rate WRITE setRate)
    Q_PROPERTY(quint32 numFrames READ numFrames WRITE setNumFrames)
    Q_PROPERTY(AmbStat stats READ stats)
    Q_PROPERTY(State state READ state)

public:
    enum State { Stopped = 0, Started = 1, Disconnected = 2, Destroyed = 3, Timeout = 4, Error = 5 };
    Q_ENUM(State)

    explicit Flow(QObject *parent = nullptr);

    State state() const { return m_state; }
    // What the agent gave as the cause of the last timeout or error ("DEVICE SOCKET
    // ERROR: Address already in use [errno=98]"); empty before any.
    QString failure() const { return m_failure; }
    AmbStat stats() const;
    // The agent's protocol, null once it is destroyed.
    AmbProtocol *protocol() const { return m_protocol; }

    quint32 flowNumber() const { return m_flowNumber; }
    // Also the flow number of every command that is Ready.
    void setFlowNumber(quint32 number);

    quint32 rxFlowNumber() const;
    void setRxFlowNumber(quint32 number);
    // The agent's interface index.
    quint32 index() const;
    void setIndex(quint32 index);
    AmbFlowSetupRequest::TrafficMode trafficMode() const;
    void setTrafficMode(AmbFlowSetupRequest::TrafficMode mode);
    AmbFlowSetupRequest::EndPoint endPoint() const;
    void setEndPoint(AmbFlowSetupRequest::EndPoint endPoint);
    AmbFlowSetupRequest::BindLevel bindLevel() const;
    void setBindLevel(AmbFlowSetupRequest::BindLevel level);
    // The local port of the flow.
    quint16 sourceService() const;
    void setSourceService(quint16 port);
    QHostAddress destinationAddress() const;
    void setDestinationAddress(const QHostAddress &address);
    quint16 destinationService() const;
    void setDestinationService(quint16 port);
    quint8 dscp() const;
    void setDscp(quint8 dscp);
    AmbFlowSetupRequest::SchedulerMode schedulerMode() const;
    void setSchedulerMode(AmbFlowSetupRequest::SchedulerMode mode);
    bool chained() const;
    void setChained(bool chained);
    quint32 payload() const;
    void setPayload(quint32 fill);
    quint32 payloadSize() const;
    void setPayloadSize(quint32 size);
    quint32 rate() const;
    void setRate(quint32 rate);
    quint32 numFrames() const;
    void setNumFrames(quint32 frames);

    // Tests shorten the waits of every request; kept across init().
    void setRequestTimeouts(int timeout, int interval);

signals:
    void started();
    void stopped();
    void disconnected();
    // The flow's own signal, apart from QObject::destroyed(QObject *).
    void destroyed();
    void statsReceived();
    void error(int lastState);
    void socketError();
    void timeout(int lastState);

public slots:
    void setProtocol(AmbProtocol *prot);
    void start();
    void stop();
    void disconnect();
    void destroy();
    void readStats();
    // Replaces the five commands with new ones that have no protocol, flow
    // number 0 and default parameters; the flow keeps its own number.
    void init();
    void reset();

private slots:
    void onStarted();
    void onStopped();
    void onDisconnected();
    void onDestroyed();
    void onReadStatsFinished();
    void onSetupUpdate(const QString &status);

private:
    void createCommands();
    QList<ProtocolCommand *> commands() const;
    // Resets and executes the command.
    static void run(Command *command);
    // Timeout and Error of any command; false for any other end.
    bool finishedBadly(Command *command, bool socketError = false);
    void enter(State state, void (Flow::*signal)());

    ReadStatCommand *m_readStat = nullptr;
    SetupFlowCommand *m_setup = nullptr;
    StopFlowCommand *m_stop = nullptr;
    DisconnectFlowCommand *m_disconnect = nullptr;
    DestroyFlowCommand *m_destroy = nullptr;
    QPointer<AmbProtocol> m_protocol;
    State m_state = Destroyed;
    QString m_failure;
    quint32 m_flowNumber = 0;
    int m_requestTimeout;
    int m_requestInterval;
};
