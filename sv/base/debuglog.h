#pragma once

#include <QString>
#include <QtGlobal>

// The debug log: every line of Qt's message channel is copied to a file and to
// standard error. SV_DEBUG names the file, else "sv-debug.log" in logsDir.
void installDebugLog(const QString &logsDir, const QString &version);
void debugMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);
// Writes "finished", restores the default handler and closes the file.
void removeDebugLog();
// The open debug log's path, empty while it is closed.
QString debugLogPath();
