#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

// The program's folders: the data folder "<home>/<organisation>/<application>" and
// this run's log folder "<data>/Logs/<start time as yyyyMMddThhmmss>".

// Stores both folder names and creates the log folder with its parents; a failure
// is not reported (later opens of files in it fail instead).
void initDataDirs(const QString &applicationName, const QString &organizationName);
QDir dataDir();
QDir logsDir();

// The program's start time, taken once when its static data is initialised.
QDateTime runStartTime();
// "Logs/" and the start time: the log folder's path below the data folder.
QString logsSubPath(const QDateTime &startTime);
