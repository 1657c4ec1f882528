#pragma once

#include <QString>

// The headless assessment of the sample project: real agents on loopback (a survey
// laptop with a simulated radio and a stationary server associated with it), walked
// over the ward's floor with the radio rewritten before every cycle, saved as a
// project file.
struct ExampleWalk
{
    QString output;         // the project file to write
    int cycles = 30;        // at most the spots of the walk
    quint32 seed = 7;       // of the fading and noise of the radio
    QString workFolder;     // the agents' logs, radio files and captures

    // Runs the assessment and saves the project; false (with the reason on standard
    // error) when an agent, the assessment or the file fails.
    bool run();
};
