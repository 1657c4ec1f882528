// The monotonic time source behind both platforms' clocks; tests can replace it.
#include "../platform.h"

#include <ctime>

uint64_t amb_clock_monotonic_ns()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

amb_clock_source_fn amb_clock_source = amb_clock_monotonic_ns;
