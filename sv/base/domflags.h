#pragma once

#include <QDomElement>
#include <QString>

// Flags in the project file: written as "1" or "0"; read the Qt way, so that a
// missing or empty attribute, "0" and "false" (any case) are false and any other
// text is true.
inline QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

bool readFlag(const QString &text);

inline bool attributeFlag(const QDomElement &element, const QString &name)
{
    return readFlag(element.attribute(name));
}
