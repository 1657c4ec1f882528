#include "noticelogger.h"

#include <QDir>

NoticeLogger::NoticeLogger(const QString &logsDir, QObject *parent)
    : QObject(parent), m_logsDir(logsDir)
{
    setObjectName(QStringLiteral("noticeLogger"));
}

QString NoticeLogger::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

void NoticeLogger::useDefaults()
{
    QString name = qEnvironmentVariable("SV_NOTICE");
    if (name.isEmpty())
        name = QDir(m_logsDir).filePath(QStringLiteral("sv-notice.log"));
    setFileName(name);
}

void NoticeLogger::setFileName(const QString &name)
{
    delete m_file;
    m_file = new QFile(name, this);
    // A log that cannot be opened loses its lines; the notices are still shown.
    m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void NoticeLogger::addSource(Notifications *source)
{
    connect(source, &Notifications::notify, this, &NoticeLogger::logNotice);
}

void NoticeLogger::logNotice(Notice notice)
{
    if (!m_file)
        useDefaults();
    // One notice a line: line breaks inside the message become blanks here only.
    QString message = notice.message();
    message.replace(QLatin1String("\r\n"), QLatin1String(" "));
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString line = notice.when().toString(Qt::ISODate) + QLatin1Char('\t') + message
                         + QLatin1Char('\n');
    m_file->write(line.toUtf8());
    m_file->flush();
}
