#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real agent run by a test: the daskel program beside the tests, started in
// a folder with its standard output dropped, stopped the way the main program
// stops it.
namespace DaskelProcess {

bool isBuilt();
// Starts `process` in `folder`; its environment is the caller's to set before.
// Standard error goes to `errorFile` (opened with `errorMode`), or is dropped when
// that is empty. False when the program did not start.
bool start(QProcess &process, const QString &folder, const QStringList &arguments,
           const QString &errorFile = QString(), QIODevice::OpenMode errorMode = QIODevice::Truncate);
// Terminates a running agent, and kills it when it has not ended within 5 s.
void stop(QProcess &process);

} // namespace DaskelProcess
