/*
 * Creates the page's window and its action, and ties the action to a failed survey start.
 */
#include "devicemode.h"

#include "devicewindow.h"

#include "app/survey.h"
#include "pagekit/pagemodel.h"
#include "pagekit/themeicon.h"

static void initDeviceModeResources()
{
    Q_INIT_RESOURCE(devicespage);
}

DeviceMode::DeviceMode()
{
    // Comes first, so that the page's resources are registered before the window is built.
    initDeviceModeResources();
    window = new DeviceWindow;
    action = new ModeAction(themeIcon(QStringLiteral("network-transmit-receive")), QStringLiteral("Agents && Devices"));
    // A failed assessment start brings the page to the front.
    if (Survey *survey = PageModel::survey())
        QObject::connect(survey, &Survey::startFailed, action, &QAction::trigger);
}
