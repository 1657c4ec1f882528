// The sink and loopback read path, its limits, and the handling of received data messages
// with the loop-back of a loopback entry.
#include "traffic.h"

#include "control.h"
#include "fdlist.h"
#include "flow_stats.h"
#include "platform.h"
#include "settings.h"
#include "timers.h"
#include "wire.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace {

uint8_t sink_buf[AMB_BUF_SIZE];

bool is_sink_mode(uint32_t mode)
{
    return mode == AMB_TRAFFIC_SINK || mode == AMB_TRAFFIC_LOOPBACK;
}

bool limit_set(uint64_t limit)
{
    return limit != 0 && limit != AMB_LIMIT_NONE;
}

// The time limit counts from the first received packet.
bool limit_reached(int index)
{
    const fd_list_entry &e = fd_list[index];
    uint64_t rx_start = flow_stats[index][FS_RX_START];
    if (limit_set(e.time_limit) && rx_start != 0 && amb_now > rx_start
        && (amb_now - rx_start) / 1000000 >= e.time_limit)
        return true;
    return limit_set(e.byte_limit) && e.received_count >= e.byte_limit;
}

// A finished sink reads and drops what arrives, so that its socket never stays readable.
int drain(int index)
{
    fd_list_entry &e = fd_list[index];
    const sockaddr_storage *peer = nullptr;
    uint8_t *msg = nullptr;
    int n = e.ops.recv ? e.ops.recv(index, sink_buf, AMB_BUF_SIZE, &peer, &msg) : -1;
    return n > 0 ? 0 : -814;
}

// Whether a socket of this agent's entry receives at the address (network order) and
// port; an entry bound to another address of this host does not, so that agents
// bound to different addresses may use the same ports.
bool entry_owns_port(int i, uint32_t address, uint16_t port)
{
    const fd_list_entry &e = fd_list[i];
    if (amb_entry_free(i) || e.layer == AMB_LAYER_IP)
        return false;
    if (e.bind_addr != 0 && e.bind_addr != address)
        return false;
    uint32_t bound = e.bind_port == 0 ? AMB_DEFAULT_PORT : e.bind_port;
    if (bound == port)
        return true;
    if (i == 0)
        return (amb_ctrl_addr & 0xFFFF) == port || ((amb_ctrl_addr & 0xFFFF) == 0 && port == AMB_DEFAULT_PORT);
    return i == amb_repos_index() && port == amb_repos_port;
}

void loop_back(const amb_request &r, bool loop_word)
{
    if (!amb_loop_target_allowed(r.index, r.peer))
        return;
    fd_list_entry &e = fd_list[r.index];
    sockaddr_storage to;
    memcpy(&to, r.peer, sizeof to);
    int sent = e.ops.send_to_peer ? e.ops.send_to_peer(r.index, r.msg, r.length, &to) : -1;
    if (sent < 0) {
        amb_OS_log_error(loop_word ? "ERROR: Interface failure while looping traffic back to target, terminating loopback\n"
                                   : "ERROR: Interface failure while looping traffic back to target\n");
        return;
    }
    amb_count_txpkt(r.index, r.length);
    amb_count_looppkt(r.index, r.length);
}

} // namespace

bool amb_loop_target_allowed(int index, const sockaddr_storage *peer)
{
    if (fd_list[index].traffic_mode != AMB_TRAFFIC_LOOPBACK || !peer || peer->ss_family != AF_INET)
        return false;
    const sockaddr_in *in = reinterpret_cast<const sockaddr_in *>(peer);
    uint32_t host = ntohl(in->sin_addr.s_addr);
    if (host == INADDR_BROADCAST || (host >> 28) == 0xE)
        return false;
    if (!amb_is_local_address(in->sin_addr.s_addr))
        return true;
    // A raw socket hears every packet of its protocol sent to this host.
    if (fd_list[index].layer == AMB_LAYER_IP)
        return false;
    uint16_t port = ntohs(in->sin_port);
    for (int i = 0; i < amb_fd_count; ++i)
        if (entry_owns_port(i, in->sin_addr.s_addr, port))
            return false;
    return true;
}

bool amb_sink_check_limits(int index)
{
    fd_list_entry &e = fd_list[index];
    if (!is_sink_mode(e.traffic_mode))
        return false;
    if (!e.sink_running)
        return true;
    if (!limit_reached(index))
        return false;
    e.sink_running = 0;
    if (index == 0 && (amb_mode == AMB_MODE_SINK || amb_mode == AMB_MODE_LOOPBACK))
        amb_finish_run("amb_proc_sink", "Finished sinking traffic - exiting");
    return true;
}

int amb_proc_sink(int index)
{
    fd_list_entry &e = fd_list[index];
    if (amb_sink_check_limits(index))
        return drain(index);
    if (!e.ops.recv)
        return -814;
    const sockaddr_storage *peer = nullptr;
    uint8_t *msg = nullptr;
    int n = e.ops.recv(index, sink_buf, AMB_BUF_SIZE, &peer, &msg);
    if (n < 0)
        return -814;
    if (n == 0)
        return 0;
    int result = handle_pkt(index, n, peer, msg);
    if (result == 0 && is_sink_mode(e.traffic_mode)) {
        e.received_count += uint64_t(n);
        amb_sink_check_limits(index);
    }
    return result;
}

int amb_ctl_data(const amb_request &r)
{
    fd_list_entry &e = fd_list[r.index];
    bool loop_word = r.cw == CTL_DATA_LOOP || r.cw == CTL_DATA_LOOP_TS;
    if (!loop_word && e.first_activity == 0) {
        amb_clock_update();
        e.first_activity = amb_now;
    }
    e.rx_flow_id = uint32_t(amb_get_le(r.msg + 1, 3));
    amb_count_rxpkt(r.index, r.msg, r.length, r.cw == CTL_DATA_TS || r.cw == CTL_DATA_LOOP_TS);
    if (!loop_word && !e.connected && amb_is_flow_entry(r.index))
        amb_flow_now_connected(r.index);
    if (e.traffic_mode == AMB_TRAFFIC_LOOPBACK)
        loop_back(r, loop_word);
    return 0;
}
