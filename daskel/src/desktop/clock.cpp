// The agent's clock, in µs or ms from the monotonic time source (clock_source.cpp).
#include "../platform.h"

#include <sys/prctl.h>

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
