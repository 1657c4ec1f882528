#include "devicemode.h"

#include "devicewindow.h"

#include "app/model.h"
#include "app/survey.h"
#include "pagekit/themeicon.h"

static void initDeviceModeResources()
{
    Q_INIT_RESOURCE(devicespage);
}

DeviceMode::DeviceMode()
{
    initDeviceModeResources();
    window = new DeviceWindow;
    action = new ModeAction(themeIcon(QStringLiteral("network-transmit-receive")), QStringLiteral("Agents && Devices"));
    // A failed assessment start brings the page to the front.
    if (Model *model = Model::instance())
        QObject::connect(model->survey(), &Survey::startFailed, action, &QAction::trigger);
}
