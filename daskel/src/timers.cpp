/*
 * Keeps the agent clock and a fixed pool of timers, linked by array index into a free list and an
 * active list sorted by remaining time. Those times are relative to amb_now, so amb_clock_update
 * shifts every active timer by the step the clock makes, which keeps the order. amb_timer_init
 * must run before the first add: both heads start at 0, an empty list, and an add would find no
 * free entry.
 */
#include "timers.h"

#include "platform.h"

amb_timer amb_timers[AMB_TIMER_COUNT + 1];
uint8_t amb_timer_free_head;
uint8_t amb_timer_active_head;
uint64_t amb_now;
uint64_t amb_clock_offset;
uint8_t amb_refresh_source;
uint64_t amb_prev_sig_stamp;
amb_timer_handler amb_timer_handlers[AMB_TIMER_TYPES];

namespace {

void free_entry(uint8_t n)
{
    amb_timers[n].remaining = AMB_TIMER_FREE;
    amb_timers[n].key = 0;
    amb_timers[n].type = 0;
    amb_timers[n].next = amb_timer_free_head;
    amb_timer_free_head = n;
}

uint64_t clock_now()
{
    return amb_clock(0) + amb_clock_offset;
}

} // namespace

void amb_timer_init()
{
    for (int n = 1; n <= AMB_TIMER_COUNT; ++n) {
        amb_timers[n].remaining = AMB_TIMER_FREE;
        amb_timers[n].key = 0;
        amb_timers[n].type = 0;
        amb_timers[n].next = n < AMB_TIMER_COUNT ? uint8_t(n + 1) : 0;
    }
    amb_timer_free_head = 1;
    amb_timer_active_head = 0;
}

int amb_timer_add(uint32_t key, uint64_t remaining_us, uint8_t type)
{
    // Keeps one timer per key and type, and gives its entry back first, so that re-arming works
    // even with a full pool.
    amb_timer_remove(key, type);
    uint8_t n = amb_timer_free_head;
    if (n == 0) {
        amb_OS_log_error("%s: ERROR: all %d timers are in use; timer type %d for key %u not armed\n",
                         "amb_timer_add", AMB_TIMER_COUNT, type, key);
        return -1;
    }
    amb_timer_free_head = amb_timers[n].next;
    amb_timer &t = amb_timers[n];
    t.remaining = remaining_us;
    t.key = key;
    t.type = type;
    // Behind the last entry that is not due later, so equal times keep their order.
    uint8_t *link = &amb_timer_active_head;
    // link points at the index to be changed, so the head needs no special case. With 5, 10 and 20
    // active, a new 10 goes in just before the 20.
    while (*link != 0 && amb_timers[*link].remaining <= remaining_us)
        link = &amb_timers[*link].next;
    t.next = *link;
    *link = n;
    return 0;
}

void amb_timer_remove(uint32_t key, uint8_t type)
{
    for (uint8_t *link = &amb_timer_active_head; *link != 0; link = &amb_timers[*link].next) {
        uint8_t n = *link;
        if (amb_timers[n].key == key && amb_timers[n].type == type) {
            *link = amb_timers[n].next;
            free_entry(n);
            return;
        }
    }
}

// The freed entry loses its key and type, so a caller that needs them must read them from the head
// before this call.
int amb_timer_pop()
{
    uint8_t n = amb_timer_active_head;
    if (n == 0)
        return -1;
    amb_timer_active_head = amb_timers[n].next;
    free_entry(n);
    return 0;
}

int amb_timer_active_count()
{
    int count = 0;
    // The bound on count ends the walk even if the links formed a loop.
    for (uint8_t n = amb_timer_active_head; n != 0 && count <= AMB_TIMER_COUNT; n = amb_timers[n].next)
        ++count;
    return count;
}

void amb_clock_update()
{
    uint64_t t = clock_now();
    if (t > amb_now) {
        uint64_t d = t - amb_now;
        // An overdue timer stops at 0 instead of wrapping: 30 µs left and a step of 50 gives 0.
        for (uint8_t n = amb_timer_active_head; n != 0; n = amb_timers[n].next)
            amb_timers[n].remaining = amb_timers[n].remaining > d ? amb_timers[n].remaining - d : 0;
    } else if (t < amb_now) {
        uint64_t d = amb_now - t;
        // When the clock goes back the step is added, so the timers stay due at the same clock
        // reading. The cap stays one below AMB_TIMER_NONE, which stands for no active timer.
        for (uint8_t n = amb_timer_active_head; n != 0; n = amb_timers[n].next)
            amb_timers[n].remaining = amb_timers[n].remaining < AMB_TIMER_NONE - 1 - d
                                          ? amb_timers[n].remaining + d
                                          : AMB_TIMER_NONE - 1;
    }
    amb_now = t;
}

void amb_clock_loop_refresh()
{
    // An amb_now of 0 means the clock was never read. Only the last branch shifts the timers; the
    // first two set the clock alone.
    if (amb_now == 0)
        amb_now = clock_now();
    else if (amb_refresh_source == 1)
        amb_now = clock_now();
    else
        amb_clock_update();
    amb_refresh_source = 2;
}

void amb_clock_rx_refresh(uint64_t sig_stamp_us)
{
    if (amb_refresh_source == 2) {
        amb_now = clock_now();
        amb_refresh_source = 1;
    } else if (amb_prev_sig_stamp == 0) {
        amb_prev_sig_stamp = sig_stamp_us;
        if (amb_now == 0)
            amb_now = clock_now();
        amb_refresh_source = 1;
    } else if (sig_stamp_us != amb_prev_sig_stamp) {
        amb_clock_update();
    } else {
        amb_refresh_source = 1;
    }
}
