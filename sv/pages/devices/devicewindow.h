#pragma once

#include "pagekit/modewindow.h"

// The Devices page.
class DeviceWindow : public ModeWindow
{
    Q_OBJECT
public:
    DeviceWindow();
};
