#pragma once

#include "state.h"

// Opens the machine's own console connection to the device, at the peer address
// and port of the device's session, logged in with the machine's name.
class CreateProtocolState : public State
{
    Q_OBJECT
public:
    explicit CreateProtocolState(EcosystemStateMachine *machine);

    void enter() override { createProtocol(); }
    void stop() override;

private slots:
    void createProtocol();
    void identifyDevice(const QString &deviceType);
    void fail();

private:
    TlxProtocol *m_console = nullptr;
};
