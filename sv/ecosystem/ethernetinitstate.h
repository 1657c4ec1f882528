#pragma once

#include "state.h"

// Clears the Ethernet device of the clients of an earlier run.
class EthernetInitState : public State
{
    Q_OBJECT
public:
    explicit EthernetInitState(State *from);

    void enter() override { purgeClients(); }
    void stop() override;

private slots:
    void purgeClients();
    void startSleep();
    void done();
};
