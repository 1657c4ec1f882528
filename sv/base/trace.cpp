#include "trace.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

QString traceSourceName(const char *sourcePath)
{
    return QFileInfo(QString::fromLocal8Bit(sourcePath)).baseName().toUpper();
}

// The local clock as "THH:mm:ss.zzz". The offset from UTC is looked up once a
// minute, not per line: a lookup makes the C library stat the zone file each time,
// and some sources trace once per datagram.
static QString traceTimeStamp()
{
    static std::atomic<qint64> offsetMs{0};
    static std::atomic<qint64> offsetValidUntil{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now >= offsetValidUntil.load(std::memory_order_relaxed)) {
        offsetMs.store(qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000,
                       std::memory_order_relaxed);
        offsetValidUntil.store(now - now % 60000 + 60000, std::memory_order_relaxed);
    }
    constexpr qint64 day = 24 * 3600 * 1000;
    const qint64 ms = ((now + offsetMs.load(std::memory_order_relaxed)) % day + day) % day;
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60),
                  int(ms / 1000 % 60), int(ms % 1000));
    return QString::fromLatin1(text);
}

QDebug tracePrefixed(QDebug stream, const char *sourcePath, const char *severity)
{
    stream.noquote() << traceTimeStamp()
                     << traceSourceName(sourcePath);
    if (severity)
        stream << severity;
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
