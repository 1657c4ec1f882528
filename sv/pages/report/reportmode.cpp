#include "reportmode.h"

#include "pagekit/themeicon.h"
#include "reportmodewindow.h"

static void initReportModeResources()
{
    Q_INIT_RESOURCE(reportpage);
}

ReportMode::ReportMode()
{
    initReportModeResources();
    window = new ReportModeWindow;
    action = new ModeAction(themeIcon(QStringLiteral("applications-office")), QStringLiteral("Report"));
}
