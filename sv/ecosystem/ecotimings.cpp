/*
 * Holds the one shared set of timings, built with the defaults on first use.
 */
#include "ecotimings.h"

EcoTimings &EcoTimings::current()
{
    static EcoTimings timings;
    return timings;
}
