#pragma once

#include <QFile>
#include <QString>

// The emulator's request log: every request line a console received after login,
// one a line, as "<box> <line>", flushed at once so that a reader sees it.
class RequestLog
{
public:
    // An empty file name keeps no log. False when the file cannot be written.
    bool open(const QString &fileName);
    void append(const QString &box, const QByteArray &line);

private:
    QFile m_file;
};
