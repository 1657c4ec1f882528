// Flow set-up (control word 133): a flow entry with its socket, its traffic mode and role, the
// connect or listen of a connection-oriented set-up, and the one answer it gets. A UDP or IP
// client is answered once its first hello is out (the handshake goes on from the timers); a
// TCP client is answered when its connection stands or has failed, so that a refused
// connection is reported and leaves no flow behind.
#include "control.h"

#include "answers.h"
#include "fdlist.h"
#include "flow_stats.h"
#include "iftable.h"
#include "layers.h"
#include "platform.h"
#include "settings.h"
#include "state.h"
#include "traffic.h"
#include "wire.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int SETUP_PAYLOAD_MIN = 68;  // up to and including the frame count

struct SetupRequest {
    uint32_t mode;
    uint32_t bind_port;
    uint32_t layer;
    uint32_t remote_port_net;  // the port word as it stands in the request (network order)
    uint32_t addr_len;
    uint8_t addr[16];
    uint32_t dscp;
    uint32_t flags;
    uint32_t if_index;
    uint32_t fill;
    uint32_t payload_size;
    uint32_t rate;
    uint32_t frames;
};

SetupRequest read_request(const uint8_t *p)
{
    SetupRequest q;
    q.mode = amb_get32(p + 4);
    q.bind_port = amb_get32(p + 8);
    q.layer = amb_get32(p + 12);
    memcpy(&q.remote_port_net, p + 16, 4);
    q.addr_len = amb_get32(p + 20);
    memcpy(q.addr, p + 24, 16);
    q.dscp = amb_get32(p + 40);
    q.flags = amb_get32(p + 44);
    q.if_index = amb_get32(p + 48);
    q.fill = amb_get32(p + 52);
    q.payload_size = amb_get32(p + 56);
    q.rate = amb_get32(p + 60);
    q.frames = amb_get32(p + 64);
    return q;
}

struct PendingAnswer {
    bool active;
    uint32_t flow;
    uint32_t tn;
    uint64_t stamp_ns;
    sockaddr_storage peer;
};
PendingAnswer pending[AMB_FD_MAX];

bool close_sockets(int index)
{
    fd_list_entry &e = fd_list[index];
    if (amb_entry_free(index) || !e.ops.close)
        return true;
    return e.ops.close(index) >= 0;
}

// The entry that held the flow id before goes; a close that fails is logged, the set-up goes on.
void take_down(int index)
{
    if (!close_sockets(index))
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: failed to close the old socket of flow_id(%lu): %s\n",
                         "handle_pkt", static_cast<unsigned long>(fd_list[index].flow_id), strerror(errno));
    fd_list[index].connected = 0;
    amb_OS_delQoS(index);
    amb_drop_setup_answer(index);
    clear_flow_stats(index);
    reset_fd_entry(index);
}

// A set-up that failed leaves nothing behind.
void undo(int index)
{
    close_sockets(index);
    clear_flow_stats(index);
    reset_fd_entry(index);
}

int free_flow_entry()
{
    for (int i = 1; i <= amb_last_flow_index(); ++i)
        if (amb_entry_free(i))
            return i;
    return -1;
}

uint32_t bind_address(uint32_t if_index)
{
    return if_index == 0 ? 0 : amb_record_ipv4(amb_if_table[if_index].addr);
}

void set_qos(int index, uint32_t dscp, const char *failure)
{
    fd_list[index].dscp = dscp;
    if (dscp == 0)
        return;
    if (amb_OS_initQoS() != 0 || amb_OS_setQoS(index) != 0) {
        amb_OS_log_error(failure, "handle_pkt", int(fd_list[index].flow_id));
        amb_OS_delQoS(index);
    }
}

void set_up_sink(int index, const SetupRequest &q, uint32_t mode)
{
    fd_list_entry &e = fd_list[index];
    e.traffic_mode = mode;
    e.byte_rate = uint64_t(q.payload_size + AMB_DATA_OVERHEAD) * q.rate;
    e.time_limit = AMB_LIMIT_NONE;
    e.byte_limit = AMB_LIMIT_NONE;
    e.received_count = 0;
    e.loopback_marker = mode == AMB_TRAFFIC_LOOPBACK ? 1 : 0;
    e.sink_running = 1;
}

// Checks of the request before anything is opened; 0, or the status to answer.
int check_request(const amb_request &r, const SetupRequest &q)
{
    if (q.if_index > amb_num_ifs) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP: if_index(%d) > numIfs(%d)\n", "handle_pkt", int(q.if_index),
                         int(amb_num_ifs));
        return AMB_ERR_BAD_PARAM;
    }
    uint32_t mode = q.mode & 3;
    if (mode == AMB_TRAFFIC_NONE) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP: traffic mode 0 of flow_id(%lu) is none of source, sink and loopback\n",
                         "handle_pkt", static_cast<unsigned long>(r.flow));
        return AMB_ERR_BAD_PARAM;
    }
    if (mode == AMB_TRAFFIC_SOURCE && (q.rate == 0 || q.frames == 0)) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP: avg_rate(%d) or total frames(%d) is zero\n", "handle_pkt", int(q.rate),
                         int(q.frames));
        return AMB_ERR_BAD_PARAM;
    }
    if (amb_check_packet_params("handle_pkt", int(q.layer), q.payload_size, q.rate) != 0)
        return AMB_ERR_BAD_PARAM;
    return AMB_OK;
}

// Step of a set-up with the connect flag: the server listens, the client connects. 0 when the
// set-up goes on, 1 when its answer waits for the connection, else the status to answer.
int connect_or_listen(const amb_request &r, int index, int &err)
{
    fd_list_entry &e = fd_list[index];
    if (e.role == AMB_ROLE_SERVER) {
        int listened = e.ops.listen ? e.ops.listen(index) : 0;
        if (!e.ops.listen) {  // raw IP has no listen of its own
            e.connected = 0;
            e.conn_state = AMB_CONN_LISTENING;
        }
        if (listened == -1) {
            err = errno;
            amb_OS_log_error("ERROR: failed to listen\n");
            return AMB_ERR_SOCKET;
        }
        return 0;
    }
    if (e.role == AMB_ROLE_CLIENT) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP starting flow connect for flow_id(%d)\n", "handle_pkt", int(e.flow_id));
        e.hello_attempts = 0;
        e.hello_interval = AMB_HELLO_INTERVAL_US;
        int connected = flow_connect(index, 0);
        if (connected != 0) {
            err = errno;
            amb_OS_log_error("%s: ERROR: failed to connect\n", "handle_pkt");
            if (e.layer == AMB_LAYER_TCP)
                undo(index);  // a refused connection leaves no flow behind
            return connected == -1 ? AMB_ERR_SOCKET : connected;
        }
        if (e.layer != AMB_LAYER_TCP || e.conn_state == AMB_CONN_CONNECTED)
            return 0;
        amb_defer_setup_answer(index, r.tn, r.peer);
        return 1;
    }
    amb_OS_log_error("ERROR: Invalid traffic mode \n");
    return AMB_ERR_BAD_PARAM;
}

// The set-up's steps; the status to answer (with the system error number in err), or 1 when
// the answer waits for the connection.
int set_up(const amb_request &r, int &err)
{
    if (r.flow == 0) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: flow id 0 is not a flow\n", "handle_pkt");
        return AMB_ERR_BAD_PARAM;
    }
    if (r.payload_len < SETUP_PAYLOAD_MIN) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP: payload of %d bytes is shorter than the %d it needs\n", "handle_pkt",
                         r.payload_len, SETUP_PAYLOAD_MIN);
        return AMB_ERR_BAD_PARAM;
    }
    const SetupRequest q = read_request(r.payload);

    int old = get_index_for_flow(r.flow);
    if (amb_is_flow_entry(old))
        take_down(old);
    int index = free_flow_entry();
    if (index < 0) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: failed to retrieve a free Index \n", "handle_pkt");
        return AMB_ERR_NO_ENTRY;
    }
    fd_list_entry &e = fd_list[index];
    if (q.layer > uint32_t(AMB_LAYER_TCP) || setup_funct_ptrs(index, int(q.layer)) == -1) {
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: failed to setup funct ptrs\n", "handle_pkt");
        undo(index);
        return AMB_ERR_GENERAL;
    }
    if (!e.ops.set_address || e.ops.set_address(q.addr_len, q.addr, q.remote_port_net, &e.peer) == 0) {
        undo(index);
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: Bad message\n", "handle_pkt");
        return AMB_ERR_BAD_PARAM;
    }
    int checked = check_request(r, q);
    if (checked != AMB_OK) {
        undo(index);
        return checked;
    }

    e.layer = q.layer;
    e.bind_port = q.bind_port;
    e.flow_flags = q.flags;
    e.flow_id = r.flow;
    e.established = 0;
    e.conn_state = AMB_CONN_CLOSED;
    e.bind_addr = bind_address(q.if_index);
    int sock = e.ops.open(e.bind_addr, e.bind_port);
    if (sock == -1) {
        err = errno;
        amb_OS_log_error("%s: CTL_FLOW_SETUP - ERROR: socket error\n", "handle_pkt");
        undo(index);
        return AMB_ERR_SOCKET;
    }
    e.socket = sock;
    flow_stats[index][FS_JITTER] = UINT64_MAX;

    uint32_t mode = q.mode & 3;
    if (mode == AMB_TRAFFIC_SOURCE) {
        amb_source_setup(index, q.rate, q.fill, q.payload_size, q.frames);
        set_qos(index, q.dscp, "%s: CTL_FLOW_SETUP - ERROR: failed to setup QoS for flow_id (%d)\n");
    } else {
        set_up_sink(index, q, mode);
        if (mode == AMB_TRAFFIC_LOOPBACK) {
            amb_refresh_local_addresses();
            set_qos(index, q.dscp, "%s: CTL_FLOW_SETUP - ERROR: failed to setup QoS \n");
        }
    }
    e.role = (q.mode >> 2) & 3;

    if (q.flags & AMB_FLOW_CONNECT) {
        int step = connect_or_listen(r, index, err);
        if (step != 0)
            return step;  // 1: answered once the connection stands
    } else if (e.layer != AMB_LAYER_TCP) {
        e.conn_state = AMB_CONN_CONNECTED;
        e.connected = 1;
    }
    if ((q.flags & AMB_FLOW_START_CONNECTED) && mode == AMB_TRAFFIC_SOURCE && e.conn_state == AMB_CONN_CONNECTED
        && amb_proc_src_start(index) == AMB_ERR_SOCKET) {
        err = errno;
        return AMB_ERR_SOCKET;
    }
    return AMB_OK;
}

} // namespace

int amb_ctl_flow_setup(const amb_request &r)
{
    amb_count_ctlpkt(r.length);
    amb_OS_log_error("%s: CTL_FLOW_SETUP called for flow_id(%lu)\n", "handle_pkt", static_cast<unsigned long>(r.flow));
    int err = 0;
    int status = set_up(r, err);
    if (status != 1)
        amb_answer(r, status, err);
    return 0;
}

void amb_defer_setup_answer(int index, uint32_t tn, const sockaddr_storage *peer)
{
    PendingAnswer &p = pending[index];
    p.active = true;
    p.flow = fd_list[index].flow_id;
    p.tn = tn;
    p.stamp_ns = amb_req_stamp_ns;
    memset(&p.peer, 0, sizeof p.peer);
    if (peer)
        memcpy(&p.peer, peer, sizeof p.peer);
}

void amb_resolve_setup_answer(int index, int status, int sys_errno)
{
    PendingAnswer &p = pending[index];
    if (!p.active)
        return;
    p.active = false;
    if (fd_list[index].flow_id != p.flow)
        return;
    uint64_t stamp = amb_req_stamp_ns;
    amb_req_stamp_ns = p.stamp_ns;
    amb_send_resp_msg(status, sys_errno, p.tn, &p.peer);
    amb_req_stamp_ns = stamp;
}

void amb_fail_setup_connect(int index, int sys_errno)
{
    if (!pending[index].active || fd_list[index].flow_id != pending[index].flow)
        return;
    amb_resolve_setup_answer(index, AMB_ERR_SOCKET, sys_errno);
    undo(index);
}

void amb_drop_setup_answer(int index)
{
    pending[index].active = false;
}

bool amb_setup_answer_pending(uint32_t cw, uint32_t tn)
{
    if (cw != CTL_FLOW_SETUP)
        return false;
    for (int i = 1; i <= amb_last_flow_index(); ++i) {
        const PendingAnswer &p = pending[i];
        if (p.active && p.tn == tn && fd_list[i].flow_id == p.flow && fd_list[i].conn_state == AMB_CONN_HANDSHAKE)
            return true;
    }
    return false;
}
