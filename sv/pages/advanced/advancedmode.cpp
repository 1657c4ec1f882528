/*
 * Registers the page's resources, then creates its window and action.
 */
#include "advancedmode.h"

#include "advancedwindow.h"
#include "pagekit/themeicon.h"

static void initAdvancedPageResources()
{
    // This macro must be used outside any namespace.
    Q_INIT_RESOURCE(advancedpage);
}

AdvancedMode::AdvancedMode()
{
    initAdvancedPageResources();
    window = new AdvancedWindow;
    action = new ModeAction(themeIcon(QStringLiteral("preferences-system")), QStringLiteral("Advanced"));
}
