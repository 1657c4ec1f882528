#pragma once

#include "agentproto/ambstat.h"
#include "agentproto/command.h"
#include "document/measurement.h"

class Traffic;

// One measurement cycle of a traffic task as the survey plan runs it: the set-up
// pass, a pause, then the measuring pass beside a flow start on both agents.
struct TrafficCycle {
    Command::State setup = Command::Ready;
    Command::State measuring = Command::Ready;
    MeasurementValues values;
    // Both flows' statistics as the task held them when it emitted its first value.
    AmbStat survey;
    AmbStat stationary;
    quint32 flowNumber = 0;

    static TrafficCycle run(Traffic &task, int cycle, int pauseMs = 300);
    // The measuring pass alone, after a set-up pass the caller ran.
    static TrafficCycle measure(Traffic &task);

private:
    void measuringPass(Traffic &task);
};
