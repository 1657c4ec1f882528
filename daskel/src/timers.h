// The agent clock and the pool of 100 timers sorted by expiry.
#pragma once

#include <cstdint>

enum AmbTimerType : uint8_t {
    AMB_TIMER_SOURCE_TICK = 1,
    AMB_TIMER_IF_POLL = 2,
    AMB_TIMER_MDI_ROLLUP = 3,
    AMB_TIMER_CONNECT_TIMEOUT = 4,
    AMB_TIMER_FLOW_CONNECT = 5,
    AMB_TIMER_REPOS_REREGISTER = 6,
};
constexpr int AMB_TIMER_TYPES = 7;  // types 1 to 6
constexpr int AMB_TIMER_COUNT = 100;
constexpr uint64_t AMB_TIMER_FREE = 0xFFFFFFFFu;
constexpr uint64_t AMB_TIMER_NONE = UINT64_MAX;  // remaining time when no timer is active

struct amb_timer {
    uint64_t remaining;  // µs until due
    uint32_t key;
    uint8_t type;
    uint8_t next;  // next entry in its list, 0 at the end
};

// Entries 1 to 100; entry 0 stands for none.
extern amb_timer amb_timers[AMB_TIMER_COUNT + 1];
extern uint8_t amb_timer_free_head;
extern uint8_t amb_timer_active_head;

// The agent clock in µs (the platform clock plus an offset), refreshed only by the routines below.
extern uint64_t amb_now;
extern uint64_t amb_clock_offset;
// Who refreshed the clock last: 2 the select loop, 1 the receive path, 0 a reserve or release.
extern uint8_t amb_refresh_source;
extern uint64_t amb_prev_sig_stamp;

void amb_timer_init();
// Arms (or re-arms) the timer of this key and type; 0, or -1 when all 100 are in use.
int amb_timer_add(uint32_t key, uint64_t remaining_us, uint8_t type);
void amb_timer_remove(uint32_t key, uint8_t type);
// Unlinks the head of the active list; 0, or -1 when the list is empty.
int amb_timer_pop();
int amb_timer_active_count();

void amb_clock_update();
void amb_clock_loop_refresh();
void amb_clock_rx_refresh(uint64_t sig_stamp_us);

// Handlers of due timers by type, filled by the modules that arm them.
using amb_timer_handler = void (*)(uint32_t key);
extern amb_timer_handler amb_timer_handlers[AMB_TIMER_TYPES];
