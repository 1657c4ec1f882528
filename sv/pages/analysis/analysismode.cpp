/*
 * Builds the mode's record: creates the page's window and action, and keeps the caller's menu,
 * whose entry starts out hidden.
 */
#include "analysismode.h"

#include "analysiswindow.h"
#include "pagekit/themeicon.h"

#include <QMenu>
// Registers the resources by hand, since a static library's are not registered otherwise.
static void initAnalysisModeResources()
{
    Q_INIT_RESOURCE(analysispage);
}

AnalysisMode::AnalysisMode(QMenu *analysisMenu, ResultsModel *resultsModel, QItemSelectionModel *selectionModel)
{
    initAnalysisModeResources();
    window = new AnalysisWindow(resultsModel, selectionModel);
    action = new ModeAction(themeIcon(QStringLiteral("applications-science")), QStringLiteral("Analysis"));
    menu = analysisMenu;
    if (menu)
        menu->menuAction()->setVisible(false);
}
