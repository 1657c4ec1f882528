#pragma once

#include "pagekit/mode.h"

// The Agents & Devices page's record.
struct DeviceMode : Mode
{
    DeviceMode();
};
