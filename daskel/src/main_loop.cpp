#include "main_loop.h"

#include "control.h"
#include "fdlist.h"
#include "layers.h"
#include "netadapters.h"
#include "platform.h"
#include "settings.h"
#include "timers.h"
#include "traffic.h"
#include "udp_batch.h"
#include "wire.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int SELECT_SET_MAX = 64;  // sockets watched per set
constexpr int FASTPATH_BUDGET = 1000;
constexpr int RECV_PASSES = 1000;   // passes that drain sink and loopback sockets
constexpr int TCP_HELD_MAX = 64;    // held TCP messages handed out after one read

// Between back-to-back source ticks the control entry is polled at most this often, so a
// request waits at most this long behind a burst; a poll before every tick would double the
// system calls per packet.
constexpr uint64_t CONTROL_POLL_US = 50;

uint8_t rx_buf[AMB_BUF_SIZE];
bool loop_ended;
uint64_t last_control_poll;

struct SocketSet {
    fd_set set;
    int count = 0;

    void add(int sock, int &highest)
    {
        if (sock <= 0 || sock >= FD_SETSIZE || FD_ISSET(sock, &set) || count >= SELECT_SET_MAX)
            return;
        FD_SET(sock, &set);
        ++count;
        if (sock > highest)
            highest = sock;
    }
};

bool in_set(int sock, fd_set *set)
{
    return sock > 0 && sock < FD_SETSIZE && FD_ISSET(sock, set);
}

// A received message goes to the control handling; one it fails is dumped from the receive
// buffer (a raw IP packet with its IP header).
void handle_received(int index, int length, const sockaddr_storage *peer, uint8_t *msg)
{
    if (handle_pkt(index, length, peer, msg) < 0) {
        amb_log("ERROR: failed to handle packet \n");
        if (fd_list[index].ops.dump)
            fd_list[index].ops.dump(rx_buf, length);
    }
}

// Reads a readable entry that is not a sink: one message, and on TCP also those the same
// read brought whole into the reassembly buffer.
void receive_messages(int index)
{
    for (int held = 0; held < TCP_HELD_MAX; ++held) {
        fd_list_entry &e = fd_list[index];
        if (e.socket == 0 || !e.ops.recv)
            return;
        const sockaddr_storage *peer = nullptr;
        uint8_t *msg = nullptr;
        int n = e.ops.recv(index, rx_buf, AMB_BUF_SIZE, &peer, &msg);
        if (n > 0)
            handle_received(index, n, peer, msg);
        if (n <= 0 || fd_list[index].layer != AMB_LAYER_TCP || !amb_tcp_message_held(index))
            return;
    }
}

// A connection reaches a listening TCP entry: it becomes the entry's socket. An entry keeps
// one connection; a further one is closed at once.
void accept_connection(int index)
{
    fd_list_entry &e = fd_list[index];
    if (!e.ops.accept)
        return;
    sockaddr_storage peer;
    int sock = e.ops.accept(e.listen_socket, &peer);
    if (sock <= 0)
        return;
    if (e.socket != 0 || index == amb_repos_index()) {
        amb_OS_log_error("%s: the entry of flow_id(%d) holds a connection already; new connection closed\n",
                         "amb_recv_data", int(e.flow_id));
        close(sock);
        return;
    }
    e.socket = sock;
    e.peer = peer;
    e.connected = 1;
    e.conn_state = AMB_CONN_CONNECTED;
    e.established = 1;
    if (e.traffic_mode == AMB_TRAFFIC_SOURCE && (e.flow_flags & AMB_FLOW_START_CONNECTED))
        amb_proc_src_start(index);
}

// A pending TCP connect has ended: it stands, or its error fails the flow.
void finish_connect(int index)
{
    fd_list_entry &e = fd_list[index];
    int error = 0;
    socklen_t len = sizeof error;
    e.send_pending = 0;
    if (getsockopt(e.socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
        error = errno;
        amb_OS_log_error("%s: ERROR: getsockopt for SO_ERROR failed with error %d\n", "amb_send_data", error);
    } else if (error != 0) {
        amb_OS_log_error("%s: ERROR: getsockopt for SO_ERROR returned with error %d\n", "amb_send_data", error);
    } else {
        e.connected = 1;
        e.conn_state = AMB_CONN_CONNECTED;
        e.established = 1;
        amb_flow_now_connected(index);
        return;
    }
    amb_fail_setup_connect(index, error);
}

// Sends what waits in the entry's pending-send buffer; the send operation's result.
int send_pending(int index)
{
    fd_list_entry &e = fd_list[index];
    uint8_t message[AMB_BUF_SIZE];
    uint32_t length = e.pending_len < sizeof message ? e.pending_len : uint32_t(sizeof message);
    memcpy(message, e.pending_buf, length);
    e.pending_len = 0;
    e.send_pending = 0;
    if (length == 0)
        return 0;  // nothing waits: never send an empty datagram
    return e.ops.send_to_peer(index, message, int(length), &e.peer);
}

// Source ticks that are due run back to back without a select; the control entry is polled
// before each one so that requests never wait behind more than one tick.
bool run_fast_path()
{
    if (amb_timer_active_head == 0 || amb_fastpath_budget <= 0)
        return false;
    const amb_timer &head = amb_timers[amb_timer_active_head];
    amb_timer_handler tick = amb_timer_handlers[AMB_TIMER_SOURCE_TICK];
    if (head.type != AMB_TIMER_SOURCE_TICK || head.remaining != 0 || !tick)
        return false;
    uint32_t key = head.key;
    int index = get_index_for_flow(key);
    if (index < 0 || fd_list[index].send_pending)
        return false;

    fd_list_entry &control = fd_list[0];
    if (control.socket != 0 && control.ops.recv && amb_now - last_control_poll >= CONTROL_POLL_US) {
        last_control_poll = amb_now;
        const sockaddr_storage *peer = nullptr;
        uint8_t *msg = nullptr;
        int n = control.ops.recv(0, rx_buf, AMB_BUF_SIZE, &peer, &msg);
        if (n > 0) {
            handle_received(0, n, peer, msg);
            return true;
        }
        if (n == 0)
            return true;
    }
    if (amb_timer_pop() == 0) {
        amb_clock_loop_refresh();
        tick(key);
        --amb_fastpath_budget;
    }
    return true;
}

} // namespace

void amb_dispatch_timer(uint32_t key, int type)
{
    amb_timer_handler handler = type > 0 && type < AMB_TIMER_TYPES ? amb_timer_handlers[type] : nullptr;
    if (!handler) {
        amb_OS_log_error("%s: Wrong type received %d\n", "amb_proc", type);
        return;
    }
    if (type == AMB_TIMER_SOURCE_TICK)
        amb_clock_loop_refresh();
    AmbAdapterListingScope one_listing;  // an interface poll lists the machine's adapters once
    handler(key);
}

int amb_recv_data(fd_set *ready)
{
    for (int i = 0; i < amb_fd_count; ++i)
        if (amb_udp_batch_held(i) && fd_list[i].socket > 0 && fd_list[i].socket < FD_SETSIZE)
            FD_SET(fd_list[i].socket, ready);
    // The first pass reads every ready socket; further passes drain the sink and loopback
    // sockets that keep delivering, each until it has nothing more.
    for (int pass = 0; pass < RECV_PASSES; ++pass) {
        bool sink_read = false;
        for (int i = 0; i < amb_fd_count; ++i) {
            fd_list_entry &e = fd_list[i];
            bool sink = e.traffic_mode == AMB_TRAFFIC_SINK || e.traffic_mode == AMB_TRAFFIC_LOOPBACK;
            if (e.socket != 0 && in_set(e.socket, ready) && e.ops.recv) {
                if (sink) {
                    int sock = e.socket;
                    if (amb_proc_sink(i) >= 0)
                        sink_read = true;
                    else
                        FD_CLR(sock, ready);
                } else if (pass == 0) {
                    receive_messages(i);
                }
            } else if (pass == 0 && e.listen_socket != 0 && in_set(e.listen_socket, ready)) {
                accept_connection(i);
            }
        }
        if (!sink_read)
            break;
    }
    return 0;
}

int amb_send_data(fd_set *ready)
{
    for (int i = 0; i <= amb_last_flow_index(); ++i) {
        fd_list_entry &e = fd_list[i];
        if (e.socket == 0 || !in_set(e.socket, ready) || !e.ops.send_to_peer)
            continue;
        if (e.layer == AMB_LAYER_TCP && e.send_pending && !e.connected) {
            finish_connect(i);
        } else if (e.send_pending && e.running) {
            int sent = send_pending(i);
            if (sent < 0)
                amb_OS_log_error("%s: ERROR: failed to send with error %s\n", "amb_send_data", strerror(errno));
            else if (sent == 0 && amb_source_sent_pending(i) < 0)
                amb_OS_log_error("%s: ERROR: after retransmission, failed sourcing traffic for index %d, fd %d\n",
                                 "amb_send_data", i, e.socket);
        } else if (e.send_pending && e.traffic_mode == AMB_TRAFFIC_LOOPBACK) {
            // A stream keeps the bytes in order; a datagram that waited has lost its sender.
            if (e.layer == AMB_LAYER_TCP)
                send_pending(i);
            else
                e.send_pending = 0;
        } else if (e.traffic_mode == AMB_TRAFFIC_SOURCE && amb_proc_src(i) < 0) {
            amb_OS_log_error("%s: ERROR: failed sourcing traffic for index %d, fd %d\n", "amb_send_data", i, e.socket);
        }
    }
    return 0;
}

void amb_proc_turn()
{
    amb_OS_flush_log();
    if (run_fast_path())
        return;
    amb_fastpath_budget = FASTPATH_BUDGET;

    SocketSet rd, wr;
    FD_ZERO(&rd.set);
    FD_ZERO(&wr.set);
    int highest = -1;
    bool held = false;  // a sink holds messages it has read but not yet handled
    for (int i = 0; i < amb_fd_count; ++i) {
        fd_list_entry &e = fd_list[i];
        held = held || amb_udp_batch_held(i);
        if (e.layer == AMB_LAYER_TCP && e.conn_state == AMB_CONN_CLOSED)
            continue;
        // A TCP connect in progress is watched for writing only: its outcome, a refusal too,
        // is read there and answers the set-up, where a read would only close the socket.
        bool connecting = e.layer == AMB_LAYER_TCP && e.send_pending && !e.connected;
        if (e.socket != 0 && !connecting)
            rd.add(e.socket, highest);
        if (e.listen_socket != 0 && e.layer == AMB_LAYER_TCP)
            rd.add(e.listen_socket, highest);
        if (e.socket == 0 || !e.send_pending)
            continue;
        // A packet waits in the pending-send buffer, or a TCP connect is in progress.
        if ((e.running && e.traffic_mode == AMB_TRAFFIC_SOURCE) || (e.layer == AMB_LAYER_TCP && !e.connected)
            || e.traffic_mode == AMB_TRAFFIC_LOOPBACK)
            wr.add(e.socket, highest);
    }

    uint64_t remaining = amb_timer_active_head ? amb_timers[amb_timer_active_head].remaining : AMB_TIMER_NONE;
    int64_t timeout_us = remaining == AMB_TIMER_NONE ? -1 : int64_t(remaining > INT64_MAX ? INT64_MAX : remaining);
    int n = amb_OS_select(highest + 1, &rd.set, &wr.set, held ? 0 : timeout_us);
    if (n < 0) {
        if (errno != EINTR)
            amb_OS_log_error("%s: ERROR: failed in select %s\n", "amb_proc", strerror(errno));
        return;
    }
    if (n == 0 && !held) {
        if (amb_timer_active_head == 0)
            return;
        // The wait has passed: the clock moves on, so that a timer the handler arms counts
        // from now and not from before the wait.
        amb_clock_update();
        const amb_timer head = amb_timers[amb_timer_active_head];
        amb_timer_pop();
        amb_dispatch_timer(head.key, head.type);
        return;
    }
    if (amb_recv_data(&rd.set) < 0)
        amb_OS_log_error("%s: ERROR: failed in amb_recv_data \n", "amb_proc");
    if (amb_send_data(&wr.set) < 0)
        amb_OS_log_error("%s: ERROR: failed in amb_send_data \n", "amb_proc");
}

void amb_proc()
{
    while (!amb_OS_stop_requested() && !loop_ended) {
        amb_proc_turn();
        amb_check_run_channel();
    }
}

void amb_proc_end()
{
    loop_ended = true;
}

void amb_drain_control(uint64_t limit_us, uint64_t quiet_us, bool (*done)())
{
    amb_clock_update();
    const uint64_t deadline = amb_now + limit_us;
    while (!done() && !amb_OS_stop_requested()) {
        const int sock = fd_list[0].socket;
        if (sock <= 0 || sock >= FD_SETSIZE || amb_now >= deadline)
            return;
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(sock, &rd);
        const uint64_t left = deadline - amb_now;
        int n = amb_OS_select(sock + 1, &rd, nullptr, int64_t(left < quiet_us ? left : quiet_us));
        if (n == 0 || (n < 0 && errno != EINTR))
            return;
        if (n > 0)
            receive_messages(0);
        amb_clock_update();
    }
}
