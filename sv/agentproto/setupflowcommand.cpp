/*
 * Wraps one flow set-up request. The setters write straight into it while the command is Ready and
 * otherwise do nothing, without a warning, so they cannot alter a request during a run. The base
 * class executes the request; this class adds a flag for a socket failure reported by the agent,
 * cleared on reset and again at each execution.
 */
#include "setupflowcommand.h"

// Delegates so that the same new request reaches both the base class and m_request, which keeps
// the concrete type the setters need.
SetupFlowCommand::SetupFlowCommand(QObject *parent)
    : SetupFlowCommand(new AmbFlowSetupRequest, parent)
{
}

SetupFlowCommand::SetupFlowCommand(AmbFlowSetupRequest *request, QObject *parent)
    : FlowRequestCommand(request, parent), m_request(request)
{
    // The future emits deviceError() before error(), so the flag is set by the
    // time the command finishes.
    connect(m_request->future(), &AmbFuture::deviceError, this, &SetupFlowCommand::setDeviceError);
}

void SetupFlowCommand::onReset()
{
    m_socketError = false;
}

void SetupFlowCommand::onExecute()
{
    // Cleared before the base class takes over, so that a failure left from an earlier run cannot
    // be read as this one's.
    m_socketError = false;
    FlowRequestCommand::onExecute();
}

void SetupFlowCommand::setDeviceError(AMB::Error deviceError, qint32 systemError)
{
    // Only SocketFailure raises the flag; other device errors leave it as it was, and the system
    // error number is not kept.
    Q_UNUSED(systemError)
    if (deviceError == AMB::SocketFailure)
        m_socketError = true;
}

void SetupFlowCommand::setRxFlowNumber(quint32 number)
{
    if (isReady())
        m_request->setRxFlowNumber(number);
}

void SetupFlowCommand::setTrafficMode(AmbFlowSetupRequest::TrafficMode mode)
{
    if (isReady())
        m_request->setTrafficMode(mode);
}

void SetupFlowCommand::setEndPoint(AmbFlowSetupRequest::EndPoint endPoint)
{
    if (isReady())
        m_request->setEndPoint(endPoint);
}

void SetupFlowCommand::setBindPort(quint32 port)
{
    if (isReady())
        m_request->setBindPort(port);
}

void SetupFlowCommand::setBindLevel(AmbFlowSetupRequest::BindLevel level)
{
    if (isReady())
        m_request->setBindLevel(level);
}

void SetupFlowCommand::setRemotePort(quint32 port)
{
    if (isReady())
        m_request->setRemotePort(port);
}

void SetupFlowCommand::setRemoteAddress(const QHostAddress &address)
{
    if (isReady())
        m_request->setRemoteAddress(address);
}

void SetupFlowCommand::setDscp(quint32 dscp)
{
    if (isReady())
        m_request->setDscp(dscp);
}

void SetupFlowCommand::setSchedulerMode(AmbFlowSetupRequest::SchedulerMode mode)
{
    if (isReady())
        m_request->setSchedulerMode(mode);
}

void SetupFlowCommand::setChained(bool chained)
{
    if (isReady())
        m_request->setChained(chained);
}

void SetupFlowCommand::setIndex(quint32 index)
{
    if (isReady())
        m_request->setIndex(index);
}

void SetupFlowCommand::setPayload(quint32 fill)
{
    if (isReady())
        m_request->setPayload(fill);
}

void SetupFlowCommand::setPayloadSize(quint32 size)
{
    if (isReady())
        m_request->setPayloadSize(size);
}

void SetupFlowCommand::setRate(quint32 rate)
{
    if (isReady())
        m_request->setRate(rate);
}

void SetupFlowCommand::setNumFrames(quint32 frames)
{
    if (isReady())
        m_request->setNumFrames(frames);
}
