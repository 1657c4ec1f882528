// Clearing of the statistics records (control words 32 and 34).
#include "control.h"
#include "fdlist.h"
#include "state.h"

int amb_ctl_stat_clear_all(const amb_request &)
{
    // The reservation outlives a statistics reset: only its holder may send this request.
    uint8_t reserved = amb_status & AMB_STATUS_RESERVED;
    amb_reset_state();
    amb_status |= reserved;
    amb_clear_all_flow_stats();
    return 0;
}

int amb_ctl_stat_clear(const amb_request &r)
{
    int index = get_index_for_flow(r.flow);
    if (index < 0)
        index = get_index_for_rx_flow(r.flow);
    if (index < 0)
        index = 0;
    clear_flow_stats(index);
    return 0;
}
