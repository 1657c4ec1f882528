#pragma once

#include "pagekit/mode.h"

// The "Survey" page's record; its button is also the start/stop toggle and its menu
// is the menu bar's assessment menu.
struct SurveyMode : Mode
{
    explicit SurveyMode(QMenu *assessmentMenu);
};
