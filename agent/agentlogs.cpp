/*
 * Both log getters go through folder(), which picks and creates the directory on the first call
 * and keeps it in m_folder, so later logs land beside the first.
 */
#include "agentlogs.h"

#include "launcheridentity.h"

#include <QDebug>
#include <QDir>
#include <QLocale>

namespace svagent {

QString AgentLogs::folder()
{
    if (m_folder.isEmpty()) {
        // The C locale keeps the stamp independent of the user's language; 14:05:09 on 16 December
        // 2010 gives 20101216T140509.
        const QString stamp = QLocale::c().toString(m_clock(), QStringLiteral("yyyyMMdd'T'hhmmss"));
        m_folder = QDir(QDir::homePath())
                       .filePath(QStringLiteral("%1/%2/%3").arg(organisationName, applicationName, stamp));
        if (!QDir().mkpath(m_folder))
            qWarning().noquote() << "cannot create the agent log folder" << m_folder;
    }
    return m_folder;
}

QString AgentLogs::nextStartLog()
{
    return QDir(folder()).filePath(QStringLiteral("sv-agent-%1.log").arg(++m_starts));
}

QString AgentLogs::nextUnregisterLog()
{
    return QDir(folder()).filePath(QStringLiteral("sv-agent-%1_unreg.log").arg(++m_unregisterRuns));
}

} // namespace svagent
