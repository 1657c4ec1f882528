#include "analysiswindow.h"

AnalysisWindow::AnalysisWindow() : ModeWindow(QStringLiteral("Analysis")) {}
