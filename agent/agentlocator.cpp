/*
 * Joins an ordered list of relative paths to the launcher's folder and returns the first that is
 * an executable file, so the list order is the precedence.
 */
#include "agentlocator.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace svagent {

QString locateAgent(const QString &programFolder)
{
    const QDir dir(programFolder);
    QStringList candidates{QStringLiteral("agents/x86-win32/daskel"), QStringLiteral("daskel")};
    const QString folder = dir.dirName();
    // Three levels up from /w/sv/agent/debug is /w, so "../../../daskel/daskel" there means
    // /w/daskel/daskel; cleanPath() folds the ".." parts in the result.
    const QStringList builtInTree{QStringLiteral("../../../daskel/src/win32/Debug/daskel"),
                                  QStringLiteral("../../../daskel/src/win32/Release/daskel")};
    if (folder == QLatin1String("debug") || folder == QLatin1String("release"))
        candidates << builtInTree << QStringLiteral("../../../daskel/daskel");
    else if (folder == QLatin1String("bin-x86-win32"))
        candidates << builtInTree << QStringLiteral("../../daskel/daskel");
    for (const QString &candidate : candidates) {
        const QFileInfo info(dir.filePath(candidate));
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

} // namespace svagent
