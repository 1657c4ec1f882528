// Runs the program on its own, names the site location "Ward 7 after the edit",
// writes the autosave copy as the periodic timer would, prints "edited" and waits
// for the test to kill it.
#include "app/model.h"
#include "app/runner.h"
#include "document/config.h"
#include "document/project.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"

#include <QMetaObject>
#include <cstdio>

int main(int argc, char *argv[])
{
    SitrovaHooks hooks;
    // No launcher: the test ends this run with SIGKILL, which would orphan it.
    hooks.modelReady = [](Model *model) { model->runner()->setLauncherPath(QStringLiteral("/bin/true")); };
    hooks.started = [](UserInterface *ui) {
        Model::instance()->project()->firstConfig()->setSiteLocation(QStringLiteral("Ward 7 after the edit"));
        QMetaObject::invokeMethod(ui, "autosave");
        std::printf("edited\n");
        std::fflush(stdout);
    };
    return sitrovaMain(argc, argv, hooks);
}
