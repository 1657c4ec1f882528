#include "main_loop.h"

#include "control.h"
#include "fdlist.h"
#include "platform.h"
#include "settings.h"
#include "timers.h"
#include "wire.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int SELECT_SET_MAX = 64;  // sockets watched per set
constexpr int FASTPATH_BUDGET = 1000;

uint8_t rx_buf[AMB_BUF_SIZE];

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

bool readable(int sock, fd_set *set)
{
    return sock > 0 && sock < FD_SETSIZE && FD_ISSET(sock, set);
}

// A received message goes to the control handling; one it fails is dumped.
void handle_received(int index, int length, const sockaddr_storage *peer, uint8_t *msg)
{
    if (handle_pkt(index, length, peer, msg) < 0) {
        amb_log("ERROR: failed to handle packet \n");
        if (fd_list[index].ops.dump)
            fd_list[index].ops.dump(msg, length);
    }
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
    if (control.socket != 0 && control.ops.recv) {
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
    handler(key);
}

int amb_recv_data(fd_set *ready)
{
    for (int i = 0; i < amb_fd_count; ++i) {
        fd_list_entry &e = fd_list[i];
        if (e.socket == 0 || !readable(e.socket, ready) || !e.ops.recv)
            continue;
        if (e.traffic_mode == 0 || e.traffic_mode == 1) {
            const sockaddr_storage *peer = nullptr;
            uint8_t *msg = nullptr;
            int n = e.ops.recv(i, rx_buf, AMB_BUF_SIZE, &peer, &msg);
            if (n > 0)
                handle_received(i, n, peer, msg);
        }
    }
    return 0;
}

void amb_proc_turn()
{
    if (run_fast_path())
        return;
    amb_fastpath_budget = FASTPATH_BUDGET;

    SocketSet rd;
    FD_ZERO(&rd.set);
    int highest = -1;
    for (int i = 0; i < amb_fd_count; ++i) {
        fd_list_entry &e = fd_list[i];
        if (e.socket != 0 && !(e.layer == AMB_LAYER_TCP && e.conn_state == AMB_CONN_CLOSED))
            rd.add(e.socket, highest);
        if (e.listen_socket != 0 && e.layer == AMB_LAYER_TCP)
            rd.add(e.listen_socket, highest);
    }

    uint64_t remaining = amb_timer_active_head ? amb_timers[amb_timer_active_head].remaining : AMB_TIMER_NONE;
    int64_t timeout_us = remaining == AMB_TIMER_NONE ? -1 : int64_t(remaining > INT64_MAX ? INT64_MAX : remaining);
    int n = amb_OS_select(highest + 1, &rd.set, nullptr, timeout_us);
    if (n < 0) {
        if (errno != EINTR)
            amb_OS_log_error("%s: ERROR: failed in select %s\n", "amb_proc", strerror(errno));
        return;
    }
    if (n == 0) {
        if (amb_timer_active_head == 0)
            return;
        const amb_timer head = amb_timers[amb_timer_active_head];
        amb_timer_pop();
        amb_dispatch_timer(head.key, head.type);
        return;
    }
    if (amb_recv_data(&rd.set) < 0)
        amb_OS_log_error("%s: ERROR: failed in amb_recv_data \n", "amb_proc");
}

void amb_proc()
{
    while (!amb_OS_stop_requested())
        amb_proc_turn();
}
