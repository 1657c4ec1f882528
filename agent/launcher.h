#pragma once

#include "launcheroptions.h"
#include "networkaddresses.h"

#include <memory>

namespace svagent {

class MainWindow;
class Runner;

// The runner and the window of one run of sv-agent, set up from its command line.
// The window goes first when the launcher ends; the runner then stops the agent,
// signs it off and saves its settings.
class Launcher
{
public:
    explicit Launcher(const LauncherOptions &options, AdapterSource adapters = systemAdapters);
    ~Launcher();

    // With "--start": the agent starts once the event loop runs and the window shows
    // minimised; else the minimum-system check runs and the window shows normally.
    void show();

    Runner *runner() const { return m_runner.get(); }
    MainWindow *window() const { return m_window.get(); }

private:
    bool m_start;
    std::unique_ptr<Runner> m_runner;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace svagent
