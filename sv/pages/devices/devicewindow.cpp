#include "devicewindow.h"

DeviceWindow::DeviceWindow() : ModeWindow(QStringLiteral("Devices")) {}
