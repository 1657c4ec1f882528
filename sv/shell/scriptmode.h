#pragma once

#include <QString>

// "sitrova --script FILE" ("-" for standard input): the program runs the file without
// a window and without starting the agent launcher.
struct ScriptRequest
{
    bool present = false;
    // Empty when the switch has no file after it.
    QString file;
};

ScriptRequest scriptRequest(int argc, char **argv);

// Before the application object exists: the offscreen platform when no platform was
// chosen and no display is available.
void chooseHeadlessPlatform();

// Runs the file in the running program (its model root exists, with a new project;
// "print" writes lines to the standard output, warning and error notices go to the
// error output) and then the event loop, until the script calls svApp.exit(code) or fails.
// The event loop's result; 128 plus the signal's number after SIGTERM or SIGINT.
int runScript(const QString &file);
