#pragma once

#include <QIcon>

// The desktop theme's icon of that standard name, else the bundled one
// ":/icons/<name>.png".
QIcon themeIcon(const QString &name);
