#pragma once

#include "state.h"

// Asks the device for its ports and chooses the Ethernet or the WiFi chain.
class IdentifyState : public State
{
    Q_OBJECT
public:
    explicit IdentifyState(State *from);

    void enter() override { listPorts(); }
    // Shared by the two init states: log out and end.
    void stop() override;

private slots:
    void listPorts();
    void identify();
};
