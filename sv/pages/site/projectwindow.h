#pragma once

#include "pagekit/areawindow.h"

class ProjectWidget;

// The Site page: the drawing of the survey's area with the scale and radius panel in
// a dock beside it.
class ProjectWindow : public AreaWindow
{
    Q_OBJECT
public:
    ProjectWindow();

    ProjectWidget *projectWidget() const { return m_projectWidget; }

protected:
    void sceneDropped(AreaScene *scene) override;

private:
    ProjectWidget *m_projectWidget;
};
