#pragma once

#include "pagekit/mode.h"

// The "Devices" page's record.
struct DeviceMode : Mode
{
    DeviceMode();
};
