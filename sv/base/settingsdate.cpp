/*
 * Stores and reads dates as text; both directions must use the same format and the C locale to get
 * the same date back.
 */
#include "settingsdate.h"

#include <QLocale>
#include <QSettings>

static const char dateFormat[] = "ddd MMM d yyyy";

void writeSettingsDate(QSettings &settings, const QString &key, const QDate &date)
{
    settings.setValue(key, QLocale::c().toString(date, QLatin1String(dateFormat)));
}

QDate readSettingsDate(const QSettings &settings, const QString &key)
{
    return QLocale::c().toDate(settings.value(key).toString(), QLatin1String(dateFormat));
}
