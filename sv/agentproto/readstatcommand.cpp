#include "readstatcommand.h"

ReadStatCommand::ReadStatCommand(QObject *parent)
    : ProtocolCommand(parent), m_request(new AmbStatRequest(this))
{
    // The future emits decoded() before completed(), so the record is in
    // place when the command finishes.
    connect(m_request->concreteFuture(), &AmbStatFuture::decoded, this, &ReadStatCommand::decoded);
    bindFuture(m_request);
}

void ReadStatCommand::setFlowNum(quint32 flowNum)
{
    if (isReady())
        m_request->setFlowNum(flowNum);
}

void ReadStatCommand::decoded(const AmbStat &result)
{
    m_stats = result;
}
