#pragma once

#include "pagekit/mode.h"

// The "Report" page's record.
struct ReportMode : Mode
{
    ReportMode();
};
