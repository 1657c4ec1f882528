// Flow start and stop (control words 17 and 18).
#include "control.h"

#include "fdlist.h"
#include "flow_stats.h"
#include "platform.h"
#include "timers.h"
#include "traffic.h"

#include <cerrno>

namespace {

// A source's statistics start afresh and it sends when its connection stands; 0 or -814.
int restart_source(int index)
{
    fd_list_entry &e = fd_list[index];
    // The pending tick goes before the statistics and flags are reset, so the old run's timer is
    // not left behind for the new one.
    amb_timer_remove(e.flow_id, AMB_TIMER_SOURCE_TICK);
    clear_flow_stats(index);
    e.running = 0;
    e.send_pending = 0;
    // Without a standing connection nothing is sent yet, and this still counts as success.
    if (e.conn_state == AMB_CONN_CONNECTED)
        return amb_proc_src_start(index);
    return 0;
}

bool is_source(int index)
{
    // Socket 0 means that the entry has none.
    return fd_list[index].socket != 0 && fd_list[index].traffic_mode == AMB_TRAFFIC_SOURCE;
}

} // namespace

int amb_ctl_tx_start(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_TX_STRT called for flow_id %lu \n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int status = AMB_OK;
    int err = 0;
    if (r.flow == 0) {
        // Flow 0 restarts every source, but the loop ends at the first failure: sources before it
        // stay restarted and later ones are untouched. With no source at all the answer is AMB_OK.
        for (int i = 1; i <= amb_last_flow_index() && status == AMB_OK; ++i) {
            if (is_source(i) && restart_source(i) != 0) {
                // errno is saved at once, before the answer's own calls can change it.
                err = errno;
                status = AMB_ERR_SOCKET;
            }
        }
    } else {
        int index = amb_request_flow_entry(r);
        if (index < 0) {
            // A flow that exists but is not a source is left alone and answered with AMB_OK.
            status = AMB_ERR_NO_FLOW;
        } else if (is_source(index) && restart_source(index) != 0) {
            err = errno;
            status = AMB_ERR_SOCKET;
        }
    }
    amb_answer(r, status, err);
    // The caller sees only the socket failure; an unknown flow is reported in the answer alone and
    // returns 0.
    return status == AMB_ERR_SOCKET ? status : 0;
}

int amb_ctl_tx_stop(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_TX_STOP called for flow_id(%lu)\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int index = amb_request_flow_entry(r);
    if (index < 0) {
        amb_answer(r, AMB_ERR_NO_FLOW);
        return 0;
    }
    fd_list_entry &e = fd_list[index];
    amb_mark_tx_stop(index);
    amb_timer_remove(e.flow_id, AMB_TIMER_SOURCE_TICK);
    // Clearing both flags along with the timer leaves no send marked as outstanding.
    e.running = 0;
    e.send_pending = 0;
    flow_stats[index][FS_TX_PKT_RATE] = 0;
    flow_stats[index][FS_TX_BYTE_RATE] = 0;
    amb_OS_delQoS(index);
    amb_answer(r, AMB_OK);
    return 0;
}
