#pragma once

#include "pagekit/mode.h"

// The "Advanced" page's record: the project's less frequent settings.
struct AdvancedMode : Mode
{
    AdvancedMode();
};
