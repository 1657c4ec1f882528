#pragma once

#include "state.h"

#include <QStringList>

// After the WiFi machine's QoS handshake, starts the downstream flow groups one by
// one, then hands over to the status state.
class EthernetStartTrafficState : public State
{
    Q_OBJECT
public:
    explicit EthernetStartTrafficState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void startFlowGroup();
    void checkStarted();

private:
    QString m_currentGroup;
    QStringList m_groupsToStart;
};
