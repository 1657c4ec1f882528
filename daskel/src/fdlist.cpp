/*
 * Holds the socket entries and their statistics, finds entries by linear search on a flow number,
 * and blanks them for reuse. Timers are keyed by flow number, so clear_flow_stats has to run
 * before reset_fd_entry wipes that number.
 */
#include "fdlist.h"

#include "timers.h"

#include <cstring>

fd_list_entry fd_list[AMB_FD_MAX];
uint64_t flow_stats[AMB_FD_MAX][AMB_STATS_WORDS];
int amb_fd_count = AMB_FD_MAX;

// Blank entries carry flow number 0, so a search for 0 can match one; callers must rule it out
// first.
int get_index_for_flow(uint32_t flow_id)
{
    for (int i = 0; i < amb_fd_count; ++i)
        if (fd_list[i].flow_id == flow_id)
            return i;
    return -1;
}

int get_index_for_rx_flow(uint32_t flow_id)
{
    for (int i = 0; i < amb_fd_count; ++i)
        if (fd_list[i].rx_flow_id == flow_id)
            return i;
    return -1;
}

void reset_fd_entry(int index)
{
    fd_list_entry &e = fd_list[index];
    // A handshake of the flow that is going must not send hellos for the entry's next flow.
    if (e.flow_id != 0)
        amb_timer_remove(e.flow_id, AMB_TIMER_FLOW_CONNECT);
    // Forgets the socket numbers without closing them, so sockets must be closed beforehand.
    memset(&e, 0, sizeof e);
    e.last_rx_seq = 255;
    e.interval = UINT64_MAX;
}

void clear_flow_stats(int index)
{
    memset(flow_stats[index], 0, sizeof flow_stats[index]);
    amb_timer_remove(fd_list[index].flow_id, AMB_TIMER_SOURCE_TICK);
    amb_timer_remove(fd_list[index].flow_id, AMB_TIMER_MDI_ROLLUP);
}

void amb_clear_all_flow_stats()
{
    for (int i = 0; i <= amb_last_flow_index(); ++i)
        clear_flow_stats(i);
}
