#include "buildversion.h"

#include <QDateTime>
#include <QLocale>

// The time this file was compiled, from the compiler's "Mmm dd yyyy" and "hh:mm:ss".
static QDateTime buildTime()
{
    const QString text = QString::fromLatin1(__DATE__).simplified() + QLatin1Char(' ')
                         + QString::fromLatin1(__TIME__);
    return QLocale::c().toDateTime(text, QStringLiteral("MMM d yyyy HH:mm:ss"));
}

QString buildVersionText()
{
    return QStringLiteral(SV_VERSION) + QStringLiteral(", ")
           + QLocale::c().toString(buildTime(), QStringLiteral("yyyy.MM.dd.HH"));
}

QString copyrightLine()
{
    return QStringLiteral("Copyright (C) Norvane. All rights reserved.");
}

QString productWebAddress()
{
    return QStringLiteral("http://www.norvane.com");
}
