#pragma once

// A page that may warn the engineer when its mode is left.
class LeaveWarning
{
public:
    virtual ~LeaveWarning() = default;
    // Shows the warning when one is due; the switch goes ahead either way.
    virtual void leaveWarning() = 0;
};
