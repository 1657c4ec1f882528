/*
 * Executes a command by checking for a protocol, asking the subclass for its request and sending
 * that with the command's waits.
 */
#include "protocolcommand.h"

#include "base/trace.h"

static int traceLevel = 1;

ProtocolCommand::ProtocolCommand(QObject *parent)
    : Command(parent)
{
}

void ProtocolCommand::setRequestTimeouts(int timeout, int interval)
{
    // Read at each send, so a change applies from the next request on.
    m_timeout = timeout;
    m_interval = interval;
}

void ProtocolCommand::onExecute()
{
    if (checkProtocol())
        send(prepareRequest());
}

QString ProtocolCommand::missingProtocolStatus() const
{
    return QStringLiteral("protocol is not set");
}

void ProtocolCommand::send(AmbRequest *request)
{
    // Checked again, since a subclass may also call this outside onExecute().
    if (checkProtocol())
        protocol()->sendRequest(request, m_timeout, m_interval);
}

bool ProtocolCommand::checkProtocol()
{
    if (protocol())
        return true;
    const QString status = missingProtocolStatus();
    SV_TRACE_ERROR << objectName() << qPrintable(status);
    setStatusAndError(status);
    return false;
}
