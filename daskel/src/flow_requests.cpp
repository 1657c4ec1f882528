// Requests on an existing flow: destroy, connect, disconnect and listen (control words 134
// to 137). Flow number 0 never reaches the control entry.
#include "control.h"
#include "fdlist.h"
#include "platform.h"
#include "reservation.h"
#include "settings.h"

#include <cerrno>

// Maps the request's flow number to an entry index, or logs and returns -1. The range test also
// shuts out the repository entry, so callers may use the result as a flow entry without further
// checks.
int amb_request_flow_entry(const amb_request &r)
{
    int index = r.flow == 0 ? -1 : get_index_for_flow(r.flow);
    if (index < 1 || index > amb_last_flow_index()) {
        amb_OS_log_error("%s: ERROR: failed to retrieve map of flow_id(%lu) to fd_list index\n", "handle_pkt",
                         static_cast<unsigned long>(r.flow));
        return -1;
    }
    return index;
}

namespace {

// Closes the entry's sockets when it has any; 0, or -1 with errno kept.
int close_entry(int index)
{
    fd_list_entry &e = fd_list[index];
    // Nothing to close, or a layer without a close operation, counts as success.
    if (amb_entry_free(index) || !e.ops.close)
        return 0;
    return e.ops.close(index) < 0 ? -1 : 0;
}

} // namespace

// The outcome travels in the answer; the return value is 0 on success and failure alike.
int amb_ctl_flow_destroy(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_FLOW_DES called for flow_id %lu\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    // Flow number 0 stands for all flows here, so it has to be handled before the lookup, which
    // rejects 0.
    if (r.flow == 0) {
        amb_close_all_flows(true);
        amb_answer(r, AMB_OK);
        return 0;
    }
    int index = amb_request_flow_entry(r);
    if (index < 0) {
        amb_answer(r, AMB_ERR_NO_FLOW);
        return 0;
    }
    int closed = close_entry(index);
    // Saved at once, because the clean-up below makes calls that can overwrite errno.
    int err = errno;
    // Clean-up runs even when closing failed, so the entry is freed either way. The reset comes
    // last: the steps before it still need the entry's socket and flow number.
    amb_OS_delQoS(index);
    clear_flow_stats(index);
    reset_fd_entry(index);
    amb_answer(r, closed < 0 ? AMB_ERR_SOCKET : AMB_OK, closed < 0 ? err : 0);
    return 0;
}

int amb_ctl_flow_connect(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_CONNECT called for flow_id %lu\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int index = amb_request_flow_entry(r);
    if (index < 0) {
        amb_answer(r, AMB_ERR_NO_FLOW);
        return 0;
    }
    fd_list_entry &e = fd_list[index];
    // Calls the layer's operation directly rather than flow_connect, so this function sends no
    // hello and leaves conn_state alone. A layer without the operation is answered with AMB_OK.
    if (e.ops.connect && e.ops.connect(index) < 0) {
        // Taken before logging, which may change errno.
        int err = errno;
        amb_OS_log_error("ERROR: failed to connect\n");
        amb_answer(r, AMB_ERR_SOCKET, err);
        return 0;
    }
    amb_answer(r, AMB_OK);
    return 0;
}

int amb_ctl_flow_disconnect(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_DISCONNECT called for flow_id %lu\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int index = amb_request_flow_entry(r);
    if (index < 0) {
        amb_answer(r, AMB_ERR_NO_FLOW);
        return 0;
    }
    // Unlike destroy, this keeps the entry with its flow number and statistics, so later requests
    // can still find the flow. If closing fails, the QoS marking stays too.
    if (close_entry(index) < 0) {
        amb_answer(r, AMB_ERR_SOCKET, errno);
        return 0;
    }
    amb_answer(r, AMB_OK);
    amb_OS_delQoS(index);
    return 0;
}

int amb_ctl_flow_listen(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_LISTEN called for flow_id %lu\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int index = amb_request_flow_entry(r);
    if (index < 0) {
        amb_answer(r, AMB_ERR_NO_FLOW);
        return 0;
    }
    fd_list_entry &e = fd_list[index];
    if (e.layer != AMB_LAYER_TCP || !e.ops.listen)
        return 0;  // only TCP flows listen; others get no answer
    if (e.ops.listen(index) < 0) {
        int err = errno;
        amb_OS_log_error("ERROR: failed to listen\n");
        amb_answer(r, AMB_ERR_SOCKET, err);
        return 0;
    }
    // Set after the listen succeeded; a failure leaves the earlier state standing.
    e.conn_state = AMB_CONN_LISTENING;
    amb_answer(r, AMB_OK);
    return 0;
}
