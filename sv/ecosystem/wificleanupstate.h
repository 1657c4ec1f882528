#pragma once

#include "cleanupstate.h"

// The WiFi machine's clean-up; it begins once the Ethernet clean-up has ended.
class WiFiCleanUpState : public CleanUpState
{
    Q_OBJECT
public:
    explicit WiFiCleanUpState(State *from);

    void enter() override;

private slots:
    void initializeParams();

private:
    void announceStopping() override;
    void finished() override;
};
