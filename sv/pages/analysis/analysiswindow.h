#pragma once

#include "pagekit/modewindow.h"

// The Analysis page.
class AnalysisWindow : public ModeWindow
{
    Q_OBJECT
public:
    AnalysisWindow();
};
