#pragma once

#include "pagekit/areawindow.h"

// The Site page: the drawing of the survey's area.
class ProjectWindow : public AreaWindow
{
    Q_OBJECT
public:
    ProjectWindow();
};
