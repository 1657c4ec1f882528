/*
 * Builds the Report page's window and the action that stands for it, registering the page's
 * compiled-in resources before either is made.
 */
#include "reportmode.h"

#include "pagekit/themeicon.h"
#include "reportmodewindow.h"

static void initReportModeResources()
{
    Q_INIT_RESOURCE(reportpage);
}

ReportMode::ReportMode(ResultsModel *resultsModel, QItemSelectionModel *selectionModel)
{
    initReportModeResources();
    window = new ReportModeWindow(resultsModel, selectionModel);
    action = new ModeAction(themeIcon(QStringLiteral("applications-office")), QStringLiteral("Report"));
}
