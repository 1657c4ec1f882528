#include "projectwindow.h"

#include "pagekit/areawidget.h"

ProjectWindow::ProjectWindow() : AreaWindow(QStringLiteral("Site"))
{
    setAreaWidget(new AreaWidget);
}
