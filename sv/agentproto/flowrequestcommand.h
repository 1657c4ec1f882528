#pragma once

#include "ambflowrequests.h"
#include "protocolcommand.h"

// A command that sends one flow request and ends with the agent's command
// response. `flowNum` is the request's header flow number; like every
// parameter it is taken only while the command is Ready.
class FlowRequestCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 flowNum READ flowNum WRITE setFlowNum)

public:
    quint32 flowNum() const { return m_request->flowNum(); }
    void setFlowNum(quint32 flowNum);

protected:
    // Takes the request as its child and binds its future.
    FlowRequestCommand(AmbFlowRequest *request, QObject *parent);

    AmbRequest *prepareRequest() override { return m_request; }

private:
    AmbFlowRequest *m_request;
};

// Stops sourcing on one flow (control word 0x12).
class StopFlowCommand : public FlowRequestCommand
{
    Q_OBJECT

public:
    explicit StopFlowCommand(QObject *parent = nullptr);
};

// Closes one flow's socket, keeping its statistics (control word 0x88).
class DisconnectFlowCommand : public FlowRequestCommand
{
    Q_OBJECT

public:
    explicit DisconnectFlowCommand(QObject *parent = nullptr);
};

// Removes one flow from the agent, or every flow with flow number 0 (control word 0x86).
class DestroyFlowCommand : public FlowRequestCommand
{
    Q_OBJECT

public:
    explicit DestroyFlowCommand(QObject *parent = nullptr);
};
