#pragma once

class Ecosystem;

// Stops every ecosystem machine and runs the thread's events until all of them
// have cleaned up and ended, or `boundMs` milliseconds have passed; true when all
// ended. For the end of the worker thread, whose own event loop has stopped.
bool drainEcosystem(Ecosystem *ecosystem, int boundMs);
