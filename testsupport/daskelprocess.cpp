#include "daskelprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QUdpSocket>

#include <random>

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

// The first port the kernel hands out by itself (Linux's default when unreadable).
static int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    const QList<QByteArray> bounds =
        range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ') : QList<QByteArray>();
    bool ok = false;
    const int first = bounds.value(0).toInt(&ok);
    return ok ? first : 32768;
}

// A port free now, chosen below the range the kernel hands out by itself: a port from
// that range can be taken by any socket of a test running beside this one before the
// program under test binds it.
quint16 unusedUdpPort()
{
    static std::mt19937 random(std::random_device{}());
    const int lowest = 20000;
    const int highest = firstEphemeralPort() - 1;
    if (highest - lowest >= 1000) {
        std::uniform_int_distribution<int> pick(lowest, highest);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto port = quint16(pick(random));
            QUdpSocket probe;
            if (probe.bind(QHostAddress(QHostAddress::AnyIPv4), port))
                return port;
        }
    }
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}
