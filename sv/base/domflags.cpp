/*
 * Interprets stored flag texts: "False" is false, but "no" is true.
 */
#include "domflags.h"

bool readFlag(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String("0")
           && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

