#pragma once

#include <functional>

class Model;
class UserInterface;

// Points where a caller may step into a run of the program: once the model root
// exists (before the window), and once the controller has started.
struct SitrovaHooks
{
    std::function<void(Model *)> modelReady;
    std::function<void(UserInterface *)> started;
};

// The whole program: single instance, model root, main window and controller, the
// start-up checks, the event loop and the tear-down in that order. 0 when another
// instance is running, otherwise the event loop's result.
int sitrovaMain(int argc, char **argv, const SitrovaHooks &hooks = {});
