#pragma once

// The memory of this process as the kernel counts it, for tests and benchmarks that
// bound what one step takes: reset the peak, run the step, read the peak.

// A value of /proc/self/status in MiB ("VmRSS:" the resident size, "VmHWM:" its peak
// since the last reset); -1 when it cannot be read.
double statusMiB(const char *key);
// Starts the peak resident size afresh at the current size.
bool resetPeakMemory();
