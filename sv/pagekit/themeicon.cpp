/*
 * Looks an icon up by name, with a PNG resource behind it.
 */
#include "themeicon.h"

QIcon themeIcon(const QString &name)
{
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.png").arg(name)));
}
