#pragma once

#include "state.h"

// Clears the WiFi device of every emulated client left over from an earlier run.
class WiFiInitState : public State
{
    Q_OBJECT
public:
    explicit WiFiInitState(State *from);

    void enter() override { purgeClients(); }
    void stop() override;

private slots:
    void purgeClients();
    void startSleep();
    void done();
};
