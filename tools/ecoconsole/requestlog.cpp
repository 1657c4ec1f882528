/*
 * An append before a successful open() is silently dropped, so callers need not ask whether a log
 * is kept.
 */
#include "requestlog.h"

bool RequestLog::open(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    m_file.setFileName(fileName);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void RequestLog::append(const QString &box, const QByteArray &line)
{
    if (!m_file.isOpen())
        return;
    m_file.write(box.toUtf8() + ' ' + line + '\n');
    m_file.flush();
}
