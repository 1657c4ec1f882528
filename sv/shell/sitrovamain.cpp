#include "sitrovamain.h"

#include "app/model.h"
#include "app/startupchecks.h"
#include "app/upgradecheck.h"
#include "mainwindow.h"
#include "sitrovaapp.h"
#include "terminationsignals.h"
#include "userinterface.h"

int sitrovaMain(int argc, char **argv, const SitrovaHooks &hooks)
{
    // A stop asked for during start-up takes effect once the event loop runs.
    installTerminationHandlers();
    SitrovaApp app(argc, argv);
    if (!app.claimSingleInstance())
        return 0;
    auto *model = new SvModel;
    if (hooks.modelReady)
        hooks.modelReady(model);
    auto *window = new MainWindow;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    auto *ui = new UserInterface(arguments, window);
    app.setUserInterface(ui);
    checkMinimumSystem();
    checkForUpgrade();
    if (hooks.started)
        hooks.started(ui);
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, ui, &UserInterface::quitOnSignal);
    const int result = app.run();
    delete model;
    return result;
}
