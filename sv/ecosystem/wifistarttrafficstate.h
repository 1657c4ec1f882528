#pragma once

#include "state.h"

#include <QStringList>

// Starts the upstream flow groups one by
// one, then hands over to the status state.
class WiFiStartTrafficState : public State
{
    Q_OBJECT
public:
    explicit WiFiStartTrafficState(State *from);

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
