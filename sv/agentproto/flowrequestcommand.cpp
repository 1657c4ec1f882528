/*
 * Builds the commands that send one flow request: the base adopts the request and binds its
 * future, and each subclass only picks the request type.
 */
#include "flowrequestcommand.h"

FlowRequestCommand::FlowRequestCommand(AmbFlowRequest *request, QObject *parent)
    : ProtocolCommand(parent), m_request(request)
{
    // The same request object is sent at each execution, so it must live as long as the command.
    m_request->setParent(this);
    bindFuture(m_request);
}

void FlowRequestCommand::setFlowNum(quint32 flowNum)
{
    if (isReady())
        m_request->setFlowNum(flowNum);
}

StopFlowCommand::StopFlowCommand(QObject *parent)
    : FlowRequestCommand(new AmbFlowStopRequest, parent)
{
}

DisconnectFlowCommand::DisconnectFlowCommand(QObject *parent)
    : FlowRequestCommand(new AmbFlowDisconnectRequest, parent)
{
}

DestroyFlowCommand::DestroyFlowCommand(QObject *parent)
    : FlowRequestCommand(new AmbFlowDestroyRequest, parent)
{
}
