// The agent's monotonic clock, behind a source that tests can replace.
#include "../platform.h"

#include <ctime>
#include <sys/prctl.h>

uint64_t amb_clock_monotonic_ns()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

amb_clock_source_fn amb_clock_source = amb_clock_monotonic_ns;

uint64_t amb_clock(int unit)
{
    uint64_t ns = amb_clock_source();
    return unit == 0 ? ns / 1000 : ns / 1000000;
}

void amb_OS_init_timing()
{
    if (prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) != 0)
        amb_OS_log_error("%s: WARNING: cannot set the timer slack\n", "amb_OS_init_timing");
}
