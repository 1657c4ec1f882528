#pragma once

#include "notice.h"

#include <QFile>
#include <QObject>

// Appends every notice as one line, "<ISO date-time>\t<message>", to the notice log.
class NoticeLogger : public QObject
{
    Q_OBJECT
public:
    // logsDir: this run's log folder, where the default "sv-notice.log" goes.
    explicit NoticeLogger(const QString &logsDir, QObject *parent = nullptr);

    QString fileName() const;

public slots:
    void useDefaults();
    void setFileName(const QString &name);
    void addSource(Notifications *source);
    void logNotice(Notice notice);

private:
    QString m_logsDir;
    QFile *m_file = nullptr;
};
