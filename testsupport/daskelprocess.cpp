#include "daskelprocess.h"

#include <QFileInfo>
#include <QUdpSocket>

namespace DaskelProcess {

QString program()
{
    return QStringLiteral(SV_BIN_DIR "/daskel");
}

bool isBuilt()
{
    return QFileInfo(program()).isExecutable();
}

bool start(QProcess &process, const QString &folder, const QStringList &arguments, const QString &errorFile,
           QIODevice::OpenMode errorMode, const QString &outputFile)
{
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile, errorMode);
    process.start(program(), arguments);
    return process.waitForStarted();
}

int stop(QProcess &process, int timeoutMs)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace DaskelProcess

quint16 unusedUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}
