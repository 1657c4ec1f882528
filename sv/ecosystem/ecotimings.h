#pragma once

// The waits of the ecosystem machines, in milliseconds. The defaults are the
// system's; tests shorten them to run the long ones fast.
struct EcoTimings
{
    int commandTimeout = 60000;   // every console command of a state
    int initPause = 200;          // after the first purge of a device
    int pollPause = 2000;         // between two "list" "flows" polls
    int cleanUpPause = 2000;      // after the purge of a clean-up
    int associateTimeout = 10000; // per emulated client
    int associatePoll = 250;      // between two client-state polls
    int statusQueryTimeout = 55000;
    int quitWait = 10000; // for the device to close the console after "quit"

    // The timings every state reads; tests may change them.
    static EcoTimings &current();
};
