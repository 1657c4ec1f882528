#include "devicemode.h"

#include "devicewindow.h"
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
}
