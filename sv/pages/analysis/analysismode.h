#pragma once

#include "pagekit/mode.h"

// The "Analysis" page's record.
struct AnalysisMode : Mode
{
    explicit AnalysisMode(QMenu *analysisMenu);
};
