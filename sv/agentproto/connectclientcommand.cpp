/*
 * Guards the settings of one connect request, which the command owns and reuses for each run.
 * After a run, reset() is needed before the setters take effect again.
 */
#include "connectclientcommand.h"

ConnectClientCommand::ConnectClientCommand(QObject *parent)
    : ProtocolCommand(parent), m_request(new AmbClientConnectRequest(this))
{
    // Bound once here, because prepareRequest() returns this same request each time.
    bindFuture(m_request);
}

// Hides Command::setIndex(int): a call through a Command pointer, as in
// CompositeCommand::setIndex(), sets the cycle number and leaves the request alone.
void ConnectClientCommand::setIndex(quint32 index)
{
    if (isReady())
        m_request->setIndex(index);
}

void ConnectClientCommand::setConnectFlag(AmbClientConnectRequest::ConnectFlag flag)
{
    if (isReady())
        m_request->setConnectFlag(flag);
}

void ConnectClientCommand::setConnectType(AmbClientConnectRequest::ConnectType type)
{
    if (isReady())
        m_request->setConnectType(type);
}

void ConnectClientCommand::setSsid(const QString &ssid)
{
    if (isReady())
        m_request->setSsid(ssid);
}

void ConnectClientCommand::setBssids(const SixOctetAddressValues &bssids)
{
    if (isReady())
        m_request->setBssids(bssids);
}

void ConnectClientCommand::setRssi(qint32 rssi)
{
    if (isReady())
        m_request->setRssi(rssi);
}

void ConnectClientCommand::setConnectTimeout(quint32 msecs)
{
    if (isReady())
        m_request->setConnectTimeout(msecs);
}

void ConnectClientCommand::setAttempts(quint32 attempts)
{
    if (isReady())
        m_request->setAttempts(attempts);
}
