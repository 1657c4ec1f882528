/*
 * Keeps the folder paths in file-level variables; initDataDirs() must run before dataDir() and
 * logsDir() can give the program's folders.
 */
#include "datadirs.h"

#include <QLocale>

namespace {
// Also names the log folder, so both agree: 5 March 2024, 14:07:09 gives Logs/20240305T140709.
const QDateTime startTime = QDateTime::currentDateTime();
QString dataPath;
QString logsPath;
}

QDateTime runStartTime()
{
    return startTime;
}

QString logsSubPath(const QDateTime &time)
{
    return QStringLiteral("Logs/") + QLocale::c().toString(time, QStringLiteral("yyyyMMdd'T'HHmmss"));
}

void initDataDirs(const QString &applicationName, const QString &organizationName)
{
    const QDir home = QDir::home();
    dataPath = home.filePath(organizationName + QLatin1Char('/') + applicationName);
    logsPath = QDir(dataPath).filePath(logsSubPath(startTime));
    QDir().mkpath(logsPath);
}

QDir dataDir()
{
    return QDir(dataPath);
}

QDir logsDir()
{
    return QDir(logsPath);
}
