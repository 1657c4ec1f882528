#pragma once

#include "state.h"

// Creates on the WiFi device the endpoint "ethEndpointServer" that stands for the
// Ethernet device's test server.
class WiFiEndpointState : public State
{
    Q_OBJECT
public:
    explicit WiFiEndpointState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void createEndpoints();
    void checkCreated();

private:
    QString m_ethernetIpAddress;
    QString m_ethernetMacAddress;
};
