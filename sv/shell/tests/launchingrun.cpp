// Runs the program with its agent launcher, as a user starts it, except that the
// agent's control port is SV_TEST_AGENT_PORT instead of 18100; prints "started" once
// the controller has started the launcher, then runs until it is ended.
#include "app/model.h"
#include "app/runner.h"
#include "shell/sitrovamain.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    SitrovaHooks hooks;
    hooks.modelReady = [](Model *model) {
        model->runner()->setLauncherPath(QStringLiteral(SV_BIN_DIR "/sv-agent"));
        model->runner()->setAgentPort(qEnvironmentVariable("SV_TEST_AGENT_PORT"));
    };
    hooks.started = [](UserInterface *) {
        std::printf("started\n");
        std::fflush(stdout);
    };
    return sitrovaMain(argc, argv, hooks);
}
