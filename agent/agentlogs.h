#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace svagent {

// The log files of the agent's runs: one folder per run of the launcher,
// <home>/Norvane/sv-agent/<yyyyMMddThhmmss>, named by the local time at which the
// first log file is needed and created then; "sv-agent-%1.log" for the n-th start
// and "sv-agent-%1_unreg.log" for the n-th unregister run.
class AgentLogs
{
public:
    using Clock = std::function<QDateTime()>;

    // The clock names the folder; the current local time by default.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Counts a start and gives its log file.
    QString nextStartLog();
    // Counts an unregister run and gives its log file.
    QString nextUnregisterLog();

private:
    QString folder();

    Clock m_clock = [] { return QDateTime::currentDateTime(); };
    QString m_folder;
    int m_starts = 0;
    int m_unregisterRuns = 0;
};

} // namespace svagent
