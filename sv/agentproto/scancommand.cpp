/*
 * Chains two sub-commands by signals: the end of the request starts a single-shot timer, its
 * timeout executes the response step, and the end of that completes the scan. The constructor
 * wires this chain once, and onExecute() only starts its first link. Both steps are given the same
 * index and protocol.
 */
#include "scancommand.h"

#include "base/trace.h"

static int traceLevel = 1;

ScanCommand::ScanCommand(QObject *parent)
    : Command(parent),
      m_request(new ScanRequestCommand(this)),
      m_response(new ScanResponseCommand(this)),
      m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(ResponseDelay);
    // Connected to finished, with no look at the outcome, so a failed request still leads on to
    // the wait and the response.
    connect(m_request, &Command::finished, this, &ScanCommand::startResponseDelay);
    connect(&m_timer, &QTimer::timeout, m_response, &Command::execute);
    connect(m_response, &Command::finished, this, &ScanCommand::responseFinished);
    connect(m_request, &Command::update, this, &Command::update);
    connect(m_response, &Command::update, this, &Command::update);
}

void ScanCommand::setIndex(quint32 index)
{
    if (!isReady()) {
        SV_TRACE_WARNING << objectName() << "ScanCommand::setIndex" << "not ready";
        return;
    }
    m_request->setIndex(index);
    m_response->setIndex(index);
}

void ScanCommand::setProtocol(AmbProtocol *protocol)
{
    if (!isReady()) {
        SV_TRACE_WARNING << objectName() << "ScanCommand::setProtocol" << "not ready";
        return;
    }
    m_request->setProtocol(protocol);
    m_response->setProtocol(protocol);
}

void ScanCommand::setRequestTimeouts(int timeout, int interval)
{
    m_request->setRequestTimeouts(timeout, interval);
    m_response->setRequestTimeouts(timeout, interval);
}

void ScanCommand::startResponseDelay()
{
    // A request that finishes once the scan is no longer active must not start the timer, or the
    // response would run after the scan had ended.
    if (isActive())
        m_timer.start();
}

void ScanCommand::responseFinished()
{
    if (isActive())
        setComplete();
}

void ScanCommand::onReset()
{
    m_request->reset();
    m_response->reset();
}

void ScanCommand::onExecute()
{
    m_request->execute();
}

void ScanCommand::onAbort()
{
    // The timer stops first, so an abort during the wait, when neither step is active, leaves
    // nothing to start the response later.
    m_timer.stop();
    for (Command *step : {static_cast<Command *>(m_request), static_cast<Command *>(m_response)}) {
        if (step->isActive())
            step->abort();
    }
}
