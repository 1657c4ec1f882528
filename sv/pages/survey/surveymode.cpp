/*
 * Assembles the page's action, window and menu entry.
 */
#include "surveymode.h"

#include "pagekit/themeicon.h"
#include "surveywindow.h"

#include <QMenu>

static void initSurveyPageResources()
{
    Q_INIT_RESOURCE(surveypage);
}

SurveyMode::SurveyMode(QMenu *assessmentMenu)
{
    initSurveyPageResources();
    action = new ModeAction(themeIcon(QStringLiteral("media-record")), QStringLiteral("Survey"));
    // The action must exist first: the window's constructor makes it checkable and connects to it.
    window = new SurveyWindow(action);
    menu = assessmentMenu;
    if (menu)
        menu->menuAction()->setVisible(false);
}
