#include "surveywindow.h"

#include "pagekit/areawidget.h"

SurveyWindow::SurveyWindow(ModeAction *surveyAction)
    : AreaWindow(QStringLiteral("Survey")), m_surveyAction(surveyAction)
{
    setAreaWidget(new AreaWidget);
}
