/*
 * Fills the page's record with its window and action, registering the page's resources before
 * themeIcon is called.
 */
#include "projectmode.h"

#include "pagekit/themeicon.h"
#include "projectwindow.h"

static void initSitePageResources()
{
    Q_INIT_RESOURCE(sitepage);
}

ProjectMode::ProjectMode()
{
    initSitePageResources();
    window = new ProjectWindow;
    action = new ModeAction(themeIcon(QStringLiteral("applications-graphics")), QStringLiteral("Site"));
}
