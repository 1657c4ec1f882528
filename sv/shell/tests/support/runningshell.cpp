/*
 * Builds the shell's objects for a test, replacing the launcher path before setUserInterface()
 * runs initialise(), which starts the agent.
 */
#include "runningshell.h"

#include "app/model.h"
#include "app/runner.h"
#include "pagekit/svapplication.h"
#include "shell/mainwindow.h"
#include "shell/userinterface.h"

RunningShell::RunningShell(const QStringList &arguments)
{
    model = new SvModel;
    model->runner()->setLauncherPath(QStringLiteral("/bin/true"));
    window = new MainWindow;
    ui = new UserInterface(arguments, window);
    SvApplication::instance()->setUserInterface(ui);
}

RunningShell::~RunningShell()
{
    // The controller's destructor saves the settings and deletes the window, so the window is not
    // deleted here.
    delete ui;
    delete model;
}
