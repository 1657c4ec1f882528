/*
 * Builds the path anew on each call; mkpath() accepts a folder that already exists, so the
 * owner-only mode is set every time.
 */
#include "autosavefile.h"

#include "base/datadirs.h"

#include <QDir>
#include <QFile>

QString autosaveFilePath()
{
    const QString folder = dataDir().filePath(QStringLiteral("Autosave"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(folder).filePath(QStringLiteral("autosave.svProject"));
}
