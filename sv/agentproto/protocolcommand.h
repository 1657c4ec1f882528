#pragma once

#include "ambprotocol.h"
#include "command.h"
#include "hasprotocol.h"

// A command that sends agent requests through its protocol, each with a
// 6000 ms time-out and a 500 ms resend interval. Without a protocol it writes
// an error trace and ends in Error.
class ProtocolCommand : public Command, public HasProtocol
{
    Q_OBJECT

public:
    explicit ProtocolCommand(QObject *parent = nullptr);

    // Tests shorten the waits.
    void setRequestTimeouts(int timeout, int interval);

protected:
    // Checks the protocol, then sends what prepareRequest() gives.
    void onExecute() override;
    // The request of this execution, its fields filled in.
    virtual AmbRequest *prepareRequest() = 0;
    // The status of a command without protocol.
    virtual QString missingProtocolStatus() const;

    // Sends a request, or fails the command when the protocol is gone.
    void send(AmbRequest *request);

private:
    bool checkProtocol();

    int m_timeout = AmbProtocol::DefaultTimeout;
    int m_interval = AmbProtocol::DefaultInterval;
};
