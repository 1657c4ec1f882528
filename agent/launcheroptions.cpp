/*
 * Turns the argument list into a plain value with a "given" flag beside each setting, then copies
 * just the flagged ones into a runner. An absent option thus leaves what the runner read from its
 * settings, while a description given as empty text replaces it.
 */
#include "launcheroptions.h"

#include "agentrunner.h"

#include <QUrl>

namespace svagent {

LauncherOptions parseLauncherOptions(const QStringList &arguments)
{
    LauncherOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool takesValue = argument == QLatin1String("-n") || argument == QLatin1String("-d")
                                || argument == QLatin1String("--description") || argument == QLatin1String("-a")
                                || argument == QLatin1String("-p") || argument == QLatin1String("--port")
                                || argument == QLatin1String("-z");
        // Guarantees that each at(++i) below has an element to read.
        if (takesValue && i + 1 == arguments.size())
            break;
        if (argument == QLatin1String("-n") || argument == QLatin1String("-d")
            || argument == QLatin1String("--description")) {
            // The next argument is taken as it stands: "-n --start" sets the description to
            // "--start" and does not request a start.
            options.description = arguments.at(++i);
            options.hasDescription = true;
        } else if (argument == QLatin1String("-a") || argument == QLatin1String("-p")
                   || argument == QLatin1String("--port")) {
            options.port = arguments.at(++i);
            options.hasPort = true;
        } else if (argument == QLatin1String("-z")) {
            QUrl server;
            // QUrl splits host and port: "relay:18200" gives "relay" and 18200, while "relay"
            // gives port -1 and leaves the port setting alone.
            server.setAuthority(arguments.at(++i));
            // The value is already consumed, so ":18200" is skipped as a whole and an earlier "-z"
            // stays in force.
            if (server.host().isEmpty())
                continue;
            options.repoServerAddr = server.host();
            options.hasRepoServerAddr = true;
            if (server.port() != -1) {
                options.repoServerPort = QString::number(server.port());
                options.hasRepoServerPort = true;
            }
        } else if (argument == QLatin1String("--start")) {
            options.start = true;
        }
    }
    return options;
}

void applyLauncherOptions(const LauncherOptions &options, Runner &runner)
{
    if (options.hasDescription)
        runner.setDescription(options.description);
    if (options.hasPort)
        runner.setPort(options.port);
    if (options.hasRepoServerAddr)
        runner.setRepoServerAddr(options.repoServerAddr);
    if (options.hasRepoServerPort)
        runner.setRepoServerPort(options.repoServerPort);
}

} // namespace svagent
