#pragma once

#include <QDate>
#include <QString>

class QSettings;

// Dates kept in the settings, as "Wed Dec 16 2026" in the C locale whatever the
// user's locale, so that a change of locale does not make a stored date unreadable.
void writeSettingsDate(QSettings &settings, const QString &key, const QDate &date);
// An invalid date when the key is missing or its text is not such a date.
QDate readSettingsDate(const QSettings &settings, const QString &key);
