#pragma once

#include <QString>
#include <QStringList>

namespace svagent {

class Runner;

// The launcher's command line; each value comes with whether it was given.
struct LauncherOptions
{
    QString description;
    bool hasDescription = false;
    QString port;
    bool hasPort = false;
    bool start = false;
    QString repoServerAddr;
    bool hasRepoServerAddr = false;
    QString repoServerPort;
    bool hasRepoServerPort = false;
};

// Reads the arguments after the program's own name, left to right, a later option
// overriding an earlier one: "-n"/"-d"/"--description" <text>, "-a"/"-p"/"--port"
// <port>, "-z" <host[:port]>, "--start"; anything else is ignored, and an option
// that needs a value but stands last ends the reading.
LauncherOptions parseLauncherOptions(const QStringList &arguments);

// Puts the options that were given into the runner's settings (an empty port
// leaves the runner's port).
void applyLauncherOptions(const LauncherOptions &options, Runner &runner);

} // namespace svagent
