// The handheld's clock: a millisecond tick count of the monotonic time source
// (desktop/clock_source.cpp), in microseconds with 1 ms resolution.
#include "../platform.h"

uint64_t amb_clock(int unit)
{
    uint64_t ticks = amb_clock_source() / 1000000;  // milliseconds
    return unit == 0 ? ticks * 1000 : ticks;
}

void amb_OS_init_timing()
{
}
