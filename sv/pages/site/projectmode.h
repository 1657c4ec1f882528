#pragma once

#include "pagekit/mode.h"

// The "Site" page's record: the drawing of the area being surveyed.
struct ProjectMode : Mode
{
    ProjectMode();
};
