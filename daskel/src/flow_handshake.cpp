// The connection-less handshake of UDP and IP flows: the client's hellos (CTL_LEARNING type 1,
// at most 8, 100 ms apart), the server's answer (type 3), and the TCP connect in its place.
// The set-up that starts a client's handshake is answered once the first hello is out; how
// the handshake ends shows in the flow's connection state.
#include "traffic.h"

#include "checksum.h"
#include "control.h"
#include "fdlist.h"
#include "platform.h"
#include "reservation.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace {

constexpr int LEARNING_PAYLOAD = 72;

// Sends the CTL_LEARNING message of the given type to the entry's peer. It is built in a
// buffer of its own, so that a running source's data packet is never overwritten.
int send_learning(int index, uint32_t type)
{
    static uint8_t buf[AMB_LEARNING_LEN];
    fd_list_entry &e = fd_list[index];
    e.learning_type = type;
    amb_build_learning_msg(index, type, buf);
    if (!e.ops.send_to_peer) {
        errno = ENOTCONN;
        return -1;
    }
    return e.ops.send_to_peer(index, buf, AMB_LEARNING_LEN, &e.peer);
}

int send_hello(int index)
{
    fd_list_entry &e = fd_list[index];
    int sent = send_learning(index, AMB_LEARNING_HELLO);
    if (sent == 0) {
        amb_clock_update();  // the next hello counts from this one, not from an older clock reading
        amb_timer_add(e.flow_id, e.hello_interval, AMB_TIMER_FLOW_CONNECT);
    }
    return sent;
}

void mark_connected(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.ops.connect)
        e.ops.connect(index);
    e.connected = 1;
    e.conn_state = AMB_CONN_CONNECTED;
}

// A source set up to start once connected starts; 0, or -814 when its first send fails.
int start_if_asked(int index)
{
    fd_list_entry &e = fd_list[index];
    if ((e.flow_flags & AMB_FLOW_START_CONNECTED) && e.traffic_mode == AMB_TRAFFIC_SOURCE && !e.running)
        return amb_proc_src_start(index);
    return 0;
}

int server_connect(int index, uint32_t type)
{
    fd_list_entry &e = fd_list[index];
    if ((e.conn_state != AMB_CONN_LISTENING && e.conn_state != AMB_CONN_CONNECTED) || type != AMB_LEARNING_HELLO)
        return AMB_ERR_HANDSHAKE;
    mark_connected(index);
    amb_OS_log_error("%s:server: Connected flow_id(%d)\n", "flow_connect", int(e.flow_id));
    int sent = send_learning(index, AMB_LEARNING_ANSWER);
    start_if_asked(index);
    return sent;
}

int client_connect(int index, uint32_t type)
{
    fd_list_entry &e = fd_list[index];
    switch (e.conn_state) {
    case AMB_CONN_CLOSED:
        if ((type & 3) != 0)
            return AMB_ERR_HANDSHAKE;
        e.hello_attempts += 1;
        e.conn_state = AMB_CONN_HANDSHAKE;
        return send_hello(index);
    case AMB_CONN_HANDSHAKE:
        if (type == AMB_LEARNING_ANSWER) {
            amb_OS_log_error("%s:client: Connected flow_id(%d)\n", "flow_connect", int(e.flow_id));
            amb_flow_now_connected(index);
            return 0;
        }
        if (type != AMB_LEARNING_HELLO)
            return AMB_ERR_HANDSHAKE;
        e.hello_attempts += 1;
        if (e.hello_attempts > uint32_t(AMB_HELLO_ATTEMPTS)) {
            amb_OS_log_error("%s:client: Connection attempt exceeded maximum attempts(%d) for flow_id %d\n",
                             "flow_connect", AMB_HELLO_ATTEMPTS, int(e.flow_id));
            e.conn_state = AMB_CONN_CLOSED;
            e.hello_attempts = 0;
            return AMB_ERR_HANDSHAKE;
        }
        return send_hello(index);
    case AMB_CONN_CONNECTED:
        return type == AMB_LEARNING_ANSWER ? 0 : AMB_ERR_HANDSHAKE;
    default:
        return AMB_ERR_HANDSHAKE;
    }
}

bool same_endpoint(const sockaddr_storage &a, const sockaddr_storage &b, bool with_port)
{
    const sockaddr_in &x = reinterpret_cast<const sockaddr_in &>(a);
    const sockaddr_in &y = reinterpret_cast<const sockaddr_in &>(b);
    return x.sin_addr.s_addr == y.sin_addr.s_addr && (!with_port || x.sin_port == y.sin_port);
}

bool has_peer(const sockaddr_storage &a)
{
    const sockaddr_in &x = reinterpret_cast<const sockaddr_in &>(a);
    return x.sin_addr.s_addr != 0 || x.sin_port != 0;
}

// A hello reaches a server entry: a listening entry takes its sender as the peer; a connected
// one answers again only its own peer (whose answer was lost).
void accept_hello(const amb_request &r)
{
    fd_list_entry &e = fd_list[r.index];
    bool with_port = e.layer != AMB_LAYER_IP;
    if (e.conn_state == AMB_CONN_CONNECTED && has_peer(e.peer) && !same_endpoint(e.peer, *r.peer, with_port))
        return;
    if (e.conn_state != AMB_CONN_LISTENING && e.conn_state != AMB_CONN_CONNECTED)
        return;
    memset(&e.peer, 0, sizeof e.peer);
    memcpy(&e.peer, r.peer, sizeof(sockaddr_in));
    flow_connect(r.index, AMB_LEARNING_HELLO);
}

// The first answer to an outstanding hello connects the client, from whatever address it came:
// a multi-homed peer may answer from another of its addresses, and address translation changes
// the source. That source is the peer from now on; later answers change nothing.
void take_answer(const amb_request &r)
{
    fd_list_entry &e = fd_list[r.index];
    memset(&e.peer, 0, sizeof e.peer);
    memcpy(&e.peer, r.peer, sizeof(sockaddr_in));
    flow_connect(r.index, AMB_LEARNING_ANSWER);
}

} // namespace

bool amb_is_flow_entry(int index)
{
    return index >= 1 && index <= amb_last_flow_index();
}

void amb_build_learning_msg(int index, uint32_t type, uint8_t *buf)
{
    const fd_list_entry &e = fd_list[index];
    memset(buf, 0, AMB_LEARNING_LEN);
    buf[0] = AMB_SIG_CONTROL;
    amb_put_le(buf + 1, e.flow_id, 3);
    amb_put_le(buf + 5, amb_req_stamp_ns, 6);
    buf[15] = AMB_SIG_END;
    amb_sign_header(buf);
    amb_put32(buf + AMB_OFF_MAGIC, AMB_MAGIC);
    amb_put32(buf + AMB_OFF_PAYLOAD_LEN, LEARNING_PAYLOAD);
    amb_put32(buf + AMB_OFF_CW, CTL_LEARNING);
    amb_put32(buf + AMB_OFF_TOKEN, amb_rsv_token);
    memcpy(buf + 44, &e.bind_addr, 4);
    amb_put32(buf + 48, e.bind_port);
    amb_put32(buf + 52, type);
    amb_payload_checksum(buf + AMB_LEARNING_LEN - 4, buf, AMB_LEARNING_LEN - 4);
}

int flow_connect(int index, uint32_t type)
{
    fd_list_entry &e = fd_list[index];
    if (e.layer == AMB_LAYER_TCP) {
        if (!e.ops.connect || e.ops.connect(index) == -1)
            return AMB_ERR_SOCKET;
        return 0;
    }
    if (e.role == AMB_ROLE_SERVER)
        return server_connect(index, type);
    if (e.role == AMB_ROLE_CLIENT)
        return client_connect(index, type);
    return AMB_ERR_BAD_PARAM;
}

int amb_flow_now_connected(int index)
{
    fd_list_entry &e = fd_list[index];
    mark_connected(index);
    e.hello_attempts = 0;
    amb_timer_remove(e.flow_id, AMB_TIMER_FLOW_CONNECT);
    int started = start_if_asked(index);
    amb_resolve_setup_answer(index, started, started < 0 ? errno : 0);
    return started;
}

void amb_hello_timer(uint32_t key)
{
    int index = get_index_for_flow(key);
    if (amb_is_flow_entry(index))
        flow_connect(index, fd_list[index].learning_type);
}

int amb_ctl_learning(const amb_request &r)
{
    fd_list_entry &e = fd_list[r.index];
    amb_OS_log_error("%s: CTL_LEARNING called for flow_id(%lu)\n", "handle_pkt", static_cast<unsigned long>(e.flow_id));
    // Only a flow entry of a connection-less layer takes part in the handshake.
    if (!amb_is_flow_entry(r.index) || e.layer == AMB_LAYER_TCP || r.payload_len < 12 || !r.peer
        || r.peer->ss_family != AF_INET)
        return 0;
    uint32_t type = amb_get32(r.payload + 8);
    if (e.role == AMB_ROLE_SERVER && type == AMB_LEARNING_HELLO)
        accept_hello(r);
    else if (e.role == AMB_ROLE_CLIENT && type == AMB_LEARNING_ANSWER && e.conn_state == AMB_CONN_HANDSHAKE)
        take_answer(r);
    return 0;
}
