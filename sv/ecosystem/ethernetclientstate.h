#pragma once

#include "state.h"

// Creates the test server on the Ethernet device and publishes its addresses.
class EthernetClientState : public State
{
    Q_OBJECT
public:
    explicit EthernetClientState(State *from);

    void enter() override { createServer(); }
    void stop() override;

private slots:
    void createServer();
    void checkCreated();
    void getServerInfo();
    void createTraffic();

private:
    void serverFailure();

    bool m_serverCreated = false; // "createServer" was sent
};
