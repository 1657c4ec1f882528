#pragma once

#include <QList>
#include <QProcess>
#include <QString>

// Real agents on loopback, as the end-to-end tests see them.
namespace LiveAgents {

// The name the agent on `port` gives in its status answer; empty when none answered
// within `ms`.
QString statusName(quint16 port, int ms = 10000);

// The daskel processes that run with "-a <port>" (zombies do not count).
QList<qint64> daskelProcesses(quint16 port);
// The arguments of a running process.
QStringList arguments(qint64 pid);

// Starts the reservation & relay server "daskel -y" on `port`, logging to `log`,
// with its repository socket on `reposPort`.
bool startServer(QProcess &server, quint16 port, quint16 reposPort, const QString &log);

} // namespace LiveAgents
