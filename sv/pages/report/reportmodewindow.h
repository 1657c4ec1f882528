#pragma once

#include "pagekit/modewindow.h"

// The Report page.
class ReportModeWindow : public ModeWindow
{
    Q_OBJECT
public:
    ReportModeWindow();
};
