/*
 * Builds a trace line by streaming time, source name and severity into a Qt message stream, which
 * the caller then continues.
 */
#include "trace.h"

#include <QFileInfo>
#include <QTime>

QString traceSourceName(const char *sourcePath)
{
    // baseName() stops at the first dot, so "a.b.cpp" gives "A".
    return QFileInfo(QString::fromLocal8Bit(sourcePath)).baseName().toUpper();
}

QDebug tracePrefixed(QDebug stream, const char *sourcePath, const char *severity)
{
    stream.noquote() << QTime::currentTime().toString(QStringLiteral("'T'HH:mm:ss.zzz"))
                     << traceSourceName(sourcePath);
    if (severity)
        stream << severity;
    // Turns quoting back on for the caller's values; only the prefix is written bare.
    return stream.quote();
}

QDebug traceDebug(const char *sourcePath)
{
    return tracePrefixed(qDebug(), sourcePath, nullptr);
}

QDebug traceWarning(const char *sourcePath)
{
    return tracePrefixed(qWarning(), sourcePath, "WARNING:");
}

QDebug traceError(const char *sourcePath)
{
    return tracePrefixed(qCritical(), sourcePath, "ERROR:");
}
