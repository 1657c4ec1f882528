/*
 * Finds the folder of script extensions in a development tree from the name or place of the
 * program's folder, and adds it to the library paths at run time.
 */
#include "extensionfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

static bool isSameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The canonical path resolves links and is empty for a folder that does not exist, so two
    // missing folders are not taken for the same.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

QString developmentExtensionFolder(const QString &programFolder, const QString &buildProgramFolder)
{
    const QDir folder(programFolder);
    const QString name = folder.dirName();
    QString relative;
    if (name == QLatin1String("debug") || name == QLatin1String("release"))
        relative = QStringLiteral("../../test");
    else if (name == QLatin1String("bin-x86-win32") || name == QLatin1String("bin-x86-linux")
             || isSameFolder(programFolder, buildProgramFolder))
        relative = QStringLiteral("../test");
    else
        return QString();
    // Resolved against the program folder, not the working directory: "/a/b/debug" leads to
    // "/a/test".
    const QFileInfo test(folder.filePath(relative));
    if (!test.isDir())
        return QString();
    return QDir::cleanPath(test.absoluteFilePath());
}

void addDevelopmentExtensionFolder()
{
    const QString folder =
        developmentExtensionFolder(QCoreApplication::applicationDirPath(), QStringLiteral(SV_BUILD_PROGRAM_DIR));
    if (!folder.isEmpty())
        QCoreApplication::addLibraryPath(folder);
}
