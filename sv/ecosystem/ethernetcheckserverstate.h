#pragma once

#include "state.h"

#include <QStringList>

// Polls the Ethernet device until the server side of every TCP and HTTP flow
// listens (at most 15 polls), then lets the WiFi machine build its flows.
class EthernetCheckServerState : public State
{
    Q_OBJECT
public:
    explicit EthernetCheckServerState(State *from);

    void enter() override { initializeParams(); }
    void stop() override;

private slots:
    void initializeParams();
    void listFlows();
    void checkServerState();
    void startSleep();
    void done();

private:
    int m_pollsLeft = 15;
    QStringList m_flowsToCheck;
};
