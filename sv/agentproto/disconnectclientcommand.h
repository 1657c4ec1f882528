#pragma once

#include "ambclientdisconnectrequest.h"
#include "protocolcommand.h"

// Sends a WiFi disconnect (control word 0x41) and ends with the agent's
// acceptance. The properties are the request's; writes are taken only while
// Ready and silently ignored otherwise.
class DisconnectClientCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 reason READ reason WRITE setReason)

public:
    explicit DisconnectClientCommand(QObject *parent = nullptr);

    // The interface index (the cycle number of Command::setIndex(int) is another thing).
    quint32 index() const { return m_request->index(); }
    void setIndex(quint32 index);
    quint32 reason() const { return m_request->reason(); }
    void setReason(quint32 reason);

protected:
    AmbRequest *prepareRequest() override { return m_request; }

private:
    AmbClientDisconnectRequest *m_request;
};
