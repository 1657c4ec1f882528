#pragma once

#include "cleanupstate.h"

// The Ethernet machine's clean-up; it runs first, and the WiFi clean-up waits
// until it has set "EthernetCleanUpDone".
class EthernetCleanUpState : public CleanUpState
{
    Q_OBJECT
public:
    explicit EthernetCleanUpState(State *from);

    void enter() override { enterCleanUp(QString()); }

private:
    void announceStopping() override;
    void finished() override;
};
