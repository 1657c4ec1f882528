// Log lines of one kind, limited to a number per second: anyone who can reach a port can
// make the agent write them, and a line for each would fill the disk.
#pragma once

#include <cstdint>

struct AmbLineWindow {
    uint64_t start_ms = 0;
    int logged = 0;
    unsigned long long left_out = 0;

    // Counts one at `now_ms`; true when its lines may be written. When this opens a new
    // second, `left_out_before` receives how many the last one left out, else 0.
    bool note(uint64_t now_ms, int per_second, unsigned long long &left_out_before)
    {
        left_out_before = 0;
        if (logged == 0 || now_ms - start_ms >= 1000) {
            left_out_before = left_out;
            start_ms = now_ms;
            logged = 0;
            left_out = 0;
        }
        if (logged < per_second) {
            ++logged;
            return true;
        }
        ++left_out;
        return false;
    }
};
