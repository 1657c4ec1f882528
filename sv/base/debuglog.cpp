#include "debuglog.h"

#include "trace.h"

#include <QDir>
#include <QMutex>

#include <cstdio>

namespace {
// The handler runs in any thread; it and the closing share this lock so that no
// line is written into a file being closed.
QMutex logLock;
FILE *logFile = nullptr;
QString logPath;

QDebug traceStart()
{
    return traceDebug("SITROVA");
}
}

void installDebugLog(const QString &logsDir, const QString &version)
{
    {
        QMutexLocker lock(&logLock);
        if (logFile)
            return;
    }
    QString name = qEnvironmentVariable("SV_DEBUG");
    if (name.isEmpty())
        name = QDir(logsDir).filePath(QStringLiteral("sv-debug.log"));
    FILE *file = std::fopen(QFile::encodeName(name).constData(), "w");
    if (file) {
        traceStart() << "debug logging redirected to" << name;
        {
            QMutexLocker lock(&logLock);
            logFile = file;
            logPath = name;
        }
        qInstallMessageHandler(debugMessageHandler);
    } else {
        traceStart() << "unable to open log file:" << name;
    }
    traceStart() << "started, version" << version;
}

void debugMessageHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    {
        QMutexLocker lock(&logLock);
        if (logFile) {
            std::fwrite(line.constData(), 1, size_t(line.size()), logFile);
            std::fflush(logFile);
        }
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void removeDebugLog()
{
    QString finished;
    tracePrefixed(QDebug(&finished), "SITROVA") << "finished";
    const QByteArray line = finished.trimmed().toLocal8Bit() + '\n';
    {
        // "finished" is the file's last line: lines of other threads that come
        // later find the file closed and go to standard error only.
        QMutexLocker lock(&logLock);
        if (logFile) {
            std::fwrite(line.constData(), 1, size_t(line.size()), logFile);
            std::fclose(logFile);
        }
        logFile = nullptr;
        logPath.clear();
    }
    qInstallMessageHandler(nullptr);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

QString debugLogPath()
{
    QMutexLocker lock(&logLock);
    return logPath;
}
