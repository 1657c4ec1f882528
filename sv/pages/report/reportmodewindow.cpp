#include "reportmodewindow.h"

ReportModeWindow::ReportModeWindow() : ModeWindow(QStringLiteral("Report")) {}
