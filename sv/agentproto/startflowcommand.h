#pragma once

#include "flowrequestcommand.h"

// Starts sourcing on an agent (control word 0x11): on every source flow with
// flow number 0 (the initial value), or on the one flow named. The request
// carries its default traffic shape.
class StartFlowCommand : public FlowRequestCommand
{
    Q_OBJECT

public:
    explicit StartFlowCommand(QObject *parent = nullptr);
};
