/*
 * Finds, starts and stops the daskel program for tests. start() waits until the process has
 * started, not until the agent answers; stop() returns at once when nothing runs.
 */
#include "daskelprocess.h"

#include <QFileInfo>

namespace DaskelProcess {

static QString program()
{
    return QStringLiteral(SV_BIN_DIR "/daskel");
}

bool isBuilt()
{
    return QFileInfo(program()).isExecutable();
}

bool start(QProcess &process, const QString &folder, const QStringList &arguments, const QString &errorFile,
           QIODevice::OpenMode errorMode)
{
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile, errorMode);
    process.start(program(), arguments);
    return process.waitForStarted();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Both waits block the caller, for about 7 s at worst: 5 after the terminate and 2 after the
    // kill.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace DaskelProcess
