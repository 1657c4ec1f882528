#pragma once

#include "ambclientconnectrequest.h"
#include "protocolcommand.h"

// Sends a WiFi connect (control word 0x40) and ends with the agent's
// acceptance; whether the interface joined shows in later interface queries.
// The properties are the request's; writes are taken only while Ready and
// silently ignored otherwise.
class ConnectClientCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(AmbClientConnectRequest::ConnectFlag connectFlag READ connectFlag WRITE setConnectFlag)
    Q_PROPERTY(AmbClientConnectRequest::ConnectType connectType READ connectType WRITE setConnectType)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(SixOctetAddressValues bssids READ bssids WRITE setBssids)
    Q_PROPERTY(qint32 rssi READ rssi WRITE setRssi)
    Q_PROPERTY(quint32 timeout READ connectTimeout WRITE setConnectTimeout)
    Q_PROPERTY(quint32 attempts READ attempts WRITE setAttempts)

public:
    explicit ConnectClientCommand(QObject *parent = nullptr);

    // The interface index (the cycle number of Command::setIndex(int) is another thing).
    quint32 index() const { return m_request->index(); }
    void setIndex(quint32 index);
    AmbClientConnectRequest::ConnectFlag connectFlag() const { return m_request->connectFlag(); }
    void setConnectFlag(AmbClientConnectRequest::ConnectFlag flag);
    AmbClientConnectRequest::ConnectType connectType() const { return m_request->connectType(); }
    void setConnectType(AmbClientConnectRequest::ConnectType type);
    QString ssid() const { return m_request->ssid(); }
    void setSsid(const QString &ssid);
    SixOctetAddressValues bssids() const { return m_request->bssids(); }
    void setBssids(const SixOctetAddressValues &bssids);
    qint32 rssi() const { return m_request->rssi(); }
    void setRssi(qint32 rssi);
    quint32 connectTimeout() const { return m_request->connectTimeout(); }
    void setConnectTimeout(quint32 msecs);
    quint32 attempts() const { return m_request->attempts(); }
    void setAttempts(quint32 attempts);

protected:
    AmbRequest *prepareRequest() override { return m_request; }

private:
    AmbClientConnectRequest *m_request;
};
