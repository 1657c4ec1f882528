#pragma once

#include "pagekit/areawindow.h"

class ModeAction;

// The Survey page: the drawing of the area being surveyed.
class SurveyWindow : public AreaWindow
{
    Q_OBJECT
public:
    explicit SurveyWindow(ModeAction *surveyAction);

private:
    ModeAction *m_surveyAction;
};
