#include "launcher.h"
#include "launcheridentity.h"
#include "networkaddresses.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QSettings>

// sv-agent: keeps the desktop agent daskel running on this computer.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Told to end, the launcher ends as its Exit button ends it.
    svagent::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &svagent::TerminationSignals::received, &app,
                     [] { QCoreApplication::exit(0); });
    QCoreApplication::setApplicationName(QLatin1String(svagent::applicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(svagent::applicationVersion));
    QCoreApplication::setOrganizationName(QLatin1String(svagent::organisationName));
    svagent::dumpInterfaces();
    QSettings::setDefaultFormat(QSettings::IniFormat);

    int exitCode = 0;
    {
        svagent::Launcher launcher(svagent::parseLauncherOptions(QCoreApplication::arguments()));
        launcher.show();
        exitCode = app.exec();
    }
    return exitCode;
}
