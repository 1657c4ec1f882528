#pragma once

#include "state.h"

// The Ethernet machine while the background load runs: it announces the load once
// per pair and stays until the pair is stopped.
class EthernetStatusState : public State
{
    Q_OBJECT
public:
    explicit EthernetStatusState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void printTrafficStarted();
};
