/*
 * Applies the command line to the runner before building the window, because the window's
 * constructor copies the runner's values into its fields.
 */
#include "launcher.h"

#include "agentrunner.h"
#include "launcherwindow.h"
#include "systemcheck.h"

namespace svagent {

Launcher::Launcher(const LauncherOptions &options, AdapterSource adapters)
    : m_start(options.start), m_runner(std::make_unique<Runner>())
{
    applyLauncherOptions(options, *m_runner);
    m_window = std::make_unique<MainWindow>(m_runner.get(), nullptr, std::move(adapters));
}

Launcher::~Launcher()
{
    // The window holds the runner as a plain pointer, so it must not outlive it.
    m_window.reset();
    m_runner.reset();
}

void Launcher::show()
{
    if (m_start) {
        QMetaObject::invokeMethod(m_window.get(), "start", Qt::QueuedConnection);
        m_window->showMinimized();
    } else {
        checkSystem();
        m_window->show();
    }
}

} // namespace svagent
