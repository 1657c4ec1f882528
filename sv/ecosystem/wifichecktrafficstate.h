#pragma once

#include "state.h"

#include <QStringList>

// Polls the WiFi device until the upstream flows of the connected clients report
// themselves ready (at most 15 polls), then tells the Ethernet machine.
class WiFiCheckTrafficState : public State
{
    Q_OBJECT
public:
    explicit WiFiCheckTrafficState(State *from);

    void enter() override { initializeParams(); }
    void stop() override;

private slots:
    void initializeParams();
    void listFlows();
    void checkReady();
    void startSleep();
    void done();

private:
    int m_triesLeft = 15;
    int m_expectedCount = 0;
    QStringList m_pendingFlowNames;
};
