#pragma once

#include "amberror.h"
#include "ambflowsetuprequest.h"
#include "flowrequestcommand.h"

// Sets a flow up on its agent (control word 0x85); with `chained` true the
// agent also connects it and starts sourcing once connected. The agent answers
// a UDP or IP client once its first handshake message is out, so completing
// says the flow is set up, not that it is connected: the flow's statistics
// tell that (the connection state, AmbStat::tcpState). The parameters are the
// request's and are taken only while the command is Ready. Remembers whether
// the agent failed the set-up with a socket error.
class SetupFlowCommand : public FlowRequestCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 rxFlowNumber READ rxFlowNumber WRITE setRxFlowNumber)
    Q_PROPERTY(AmbFlowSetupRequest::TrafficMode trafficMode READ trafficMode WRITE setTrafficMode)
    Q_PROPERTY(AmbFlowSetupRequest::EndPoint endPoint READ endPoint WRITE setEndPoint)
    Q_PROPERTY(quint32 bindPort READ bindPort WRITE setBindPort)
    Q_PROPERTY(AmbFlowSetupRequest::BindLevel bindLevel READ bindLevel WRITE setBindLevel)
    Q_PROPERTY(quint32 remotePort READ remotePort WRITE setRemotePort)
    Q_PROPERTY(QHostAddress remoteAddress READ remoteAddress WRITE setRemoteAddress)
    Q_PROPERTY(quint32 dscp READ dscp WRITE setDscp)
    Q_PROPERTY(AmbFlowSetupRequest::SchedulerMode schedulerMode READ schedulerMode WRITE setSchedulerMode)
    Q_PROPERTY(bool chained READ chained WRITE setChained)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 payload READ payload WRITE setPayload)
    Q_PROPERTY(quint32 payloadSize READ payloadSize WRITE setPayloadSize)
    Q_PROPERTY(quint32 rate READ rate WRITE setRate)
    Q_PROPERTY(quint32 numFrames READ numFrames WRITE setNumFrames)

public:
    explicit SetupFlowCommand(QObject *parent = nullptr);

    // The last run failed with the agent's socket error.
    bool hasSocketError() const { return m_socketError; }

    quint32 rxFlowNumber() const { return m_request->rxFlowNumber(); }
    void setRxFlowNumber(quint32 number);
    AmbFlowSetupRequest::TrafficMode trafficMode() const { return m_request->trafficMode(); }
    void setTrafficMode(AmbFlowSetupRequest::TrafficMode mode);
    AmbFlowSetupRequest::EndPoint endPoint() const { return m_request->endPoint(); }
    void setEndPoint(AmbFlowSetupRequest::EndPoint endPoint);
    quint32 bindPort() const { return m_request->bindPort(); }
    void setBindPort(quint32 port);
    AmbFlowSetupRequest::BindLevel bindLevel() const { return m_request->bindLevel(); }
    void setBindLevel(AmbFlowSetupRequest::BindLevel level);
    quint32 remotePort() const { return m_request->remotePort(); }
    void setRemotePort(quint32 port);
    QHostAddress remoteAddress() const { return m_request->remoteAddress(); }
    void setRemoteAddress(const QHostAddress &address);
    quint32 dscp() const { return m_request->dscp(); }
    void setDscp(quint32 dscp);
    AmbFlowSetupRequest::SchedulerMode schedulerMode() const { return m_request->schedulerMode(); }
    void setSchedulerMode(AmbFlowSetupRequest::SchedulerMode mode);
    bool chained() const { return m_request->chained(); }
    void setChained(bool chained);
    // The agent's interface index (the cycle number of Command::setIndex(int) is another thing).
    quint32 index() const { return m_request->index(); }
    void setIndex(quint32 index);
    quint32 payload() const { return m_request->payload(); }
    void setPayload(quint32 fill);
    quint32 payloadSize() const { return m_request->payloadSize(); }
    void setPayloadSize(quint32 size);
    quint32 rate() const { return m_request->rate(); }
    void setRate(quint32 rate);
    quint32 numFrames() const { return m_request->numFrames(); }
    void setNumFrames(quint32 frames);

protected:
    void onReset() override;
    void onExecute() override;

private slots:
    void setDeviceError(AMB::Error deviceError, qint32 systemError);

private:
    SetupFlowCommand(AmbFlowSetupRequest *request, QObject *parent);

    AmbFlowSetupRequest *m_request;
    bool m_socketError = false;
};
