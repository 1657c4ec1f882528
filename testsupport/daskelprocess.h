#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real agent run by a test: the daskel program beside the tests, started in
// a folder with its standard output dropped, stopped the way the main program
// stops it.
namespace DaskelProcess {

// The daskel program beside the tests.
QString program();
bool isBuilt();
// Starts `process` in `folder`; its environment is the caller's to set before.
// Standard error goes to `errorFile` (opened with `errorMode`) and standard output
// to `outputFile`, each dropped when its name is empty: files, never pipes, so the
// agent never waits for the test to read. False when the program did not start.
bool start(QProcess &process, const QString &folder, const QStringList &arguments,
           const QString &errorFile = QString(), QIODevice::OpenMode errorMode = QIODevice::Truncate,
           const QString &outputFile = QString());
// Terminates a running agent, and kills it when it has not ended within
// `timeoutMs`. Its exit code, or -1 when it had to be killed or crashed.
int stop(QProcess &process, int timeoutMs = 5000);

} // namespace DaskelProcess

// A UDP port that nobody listens on right now, outside the range the kernel hands
// out by itself.
quint16 unusedUdpPort();
