#pragma once

#include "cleanupstate.h"

// The WiFi machine's clean-up; it begins once the Ethernet clean-up has ended.
class WiFiCleanUpState : public CleanUpState
{
    Q_OBJECT
public:
    explicit WiFiCleanUpState(State *from);

    void enter() override { enterCleanUp(QStringLiteral("EthernetCleanUpDone")); }

private:
    void announceStopping() override;
    void finished() override;
};
