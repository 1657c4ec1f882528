#pragma once

#include "state.h"

#include <QStringList>

// Once the WiFi machine's flows are ready, polls the Ethernet device until every
// downstream flow is ready (at most 15 polls), then lets the WiFi machine do its
// QoS handshake.
class EthernetCheckTrafficState : public State
{
    Q_OBJECT
public:
    explicit EthernetCheckTrafficState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void listFlows();
    void checkReady();
    void startSleep();
    void done();

private:
    int m_pollsLeft = 15;
    QStringList m_flowsToCheck;
};
