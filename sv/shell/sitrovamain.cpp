#include "sitrovamain.h"

#include "app/model.h"
#include "app/startupchecks.h"
#include "app/upgradecheck.h"
#include "mainwindow.h"
#include "scriptmode.h"
#include "sitrovaapp.h"
#include "terminationsignals.h"
#include "upgradebox.h"
#include "userinterface.h"

#include <cstdio>

int sitrovaMain(int argc, char **argv, const SitrovaHooks &hooks)
{
    const ScriptRequest script = scriptRequest(argc, argv);
    if (script.present && script.file.isEmpty()) {
        std::fprintf(stderr, "--script needs a file name (- for standard input)\n");
        return 1;
    }
    if (script.present)
        chooseHeadlessPlatform();
    // A stop asked for during start-up takes effect once the event loop runs.
    installTerminationHandlers();
    SitrovaApp app(argc, argv);
    {
        // The box that refuses a second start waits for an answer; a stop signal ends
        // its loop too, and the refusal with it.
        TerminationSignals terminations;
        QObject::connect(&terminations, &TerminationSignals::received, &QCoreApplication::quit);
        // A script that cannot run fails, so that automation notices.
        if (!app.claimSingleInstance(!script.present))
            return script.present ? 1 : 0;
    }
    auto *model = new SvModel;
    if (hooks.modelReady)
        hooks.modelReady(model);
    if (script.present) {
        const int result = runScript(script.file);
        delete model;
        return result;
    }
    auto *window = new MainWindow;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    auto *ui = new UserInterface(arguments, window);
    // Before start-up asks anything: a question's loop ends on a signal too.
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, ui, &UserInterface::quitOnSignal);
    app.setUserInterface(ui);
    checkMinimumSystem();
    checkForUpgrade(showUpgradeDescription);
    if (hooks.started)
        hooks.started(ui);
    const int result = app.run();
    delete model;
    return result;
}
