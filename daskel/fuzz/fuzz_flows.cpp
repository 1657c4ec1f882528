// Feeds the traffic flows: set-ups built from the input, requests on the control entry, and
// datagrams and TCP byte streams that reach flow entries through the loop's receive pass,
// while the agent clock moves on and due timers (source ticks, MDI roll-ups, hellos) run.
// Each record is: a kind byte (bits 0-2 the kind, bits 3-5 the flow, bits 6-7 the peer: one
// of three ports, or the flow's own peer), two bytes of length and the bytes. Sockets are stand-ins; everything the agent
// sends goes to a sink that checks it.
#include "answers.h"
#include "checksum.h"
#include "control.h"
#include "fdlist.h"
#include "flow_stats.h"
#include "layers.h"
#include "main_loop.h"
#include "platform.h"
#include "reservation.h"
#include "settings.h"
#include "state.h"
#include "tcp_framing.h"
#include "timers.h"
#include "traffic.h"
#include "wire.h"

#include "fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <netinet/in.h>

namespace {

constexpr int MAX_RECORDS = 16;
constexpr int FLOWS = 6;
constexpr int FIRST_FAKE_FD = 700;
constexpr uint16_t PORTS[4] = {40000, 40001, 18180, AMB_DEFAULT_PORT};  // a peer, or a port of the agent
constexpr uint32_t CONTROL_WORDS[8] = {17, 18, 33, 34, 32, 134, 136, 135};
constexpr uint32_t DATA_WORDS[8] = {1, 2, 3, 4, 8, 8, 139, 139};

enum Kind { SETUP, CONTROL, DATAGRAM, TIME, WRITABLE, REPORT, DATAGRAM_TOO, TIME_TOO };

int next_fd;
bool tcp_connects_at_once;
const uint8_t *delivery;  // what the fake receive hands out next, once
int delivery_length;
sockaddr_storage delivery_peer;

// Every message the agent builds is whole: signed, of its declared length, summing to 0x3704
// as it goes on the wire. What a loopback entry returns is the received message unchanged.
int sink_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    if (!dest || length < 1 || length > AMB_BUF_SIZE)
        __builtin_trap();
    if (index != 0 && fd_list[index].traffic_mode == AMB_TRAFFIC_LOOPBACK && amb_get32(buf + AMB_OFF_CW) != CTL_LEARNING)
        return 0;
    fuzz_check_built(buf, length);
    return 0;
}

int fake_open(uint32_t, uint32_t)
{
    int fd = FIRST_FAKE_FD + next_fd;
    next_fd = (next_fd + 1) % 200;
    return fd;
}

int fake_close(int index)
{
    fd_list_entry &e = fd_list[index];
    e.running = 0;
    amb_timer_remove(e.flow_id, AMB_TIMER_SOURCE_TICK);
    e.socket = 0;
    e.listen_socket = 0;
    e.conn_state = AMB_CONN_CLOSED;
    e.established = 0;
    e.connected = 0;
    e.send_pending = 0;
    e.pending_len = 0;
    e.tcp_fill = 0;
    return 0;
}

// Hands out the record once, as a datagram (UDP, raw IP) or a piece of a TCP stream.
int fake_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg)
{
    fd_list_entry &e = fd_list[index];
    if (e.layer == AMB_LAYER_TCP) {
        if (delivery) {
            uint32_t room = sizeof e.tcp_buf - e.tcp_fill;
            uint32_t n = uint32_t(delivery_length) < room ? uint32_t(delivery_length) : room;
            memcpy(e.tcp_buf + e.tcp_fill, delivery, n);
            e.tcp_fill += n;
            delivery = nullptr;
        }
        int taken = amb_tcp_take_message(e.tcp_buf, &e.tcp_fill, buf, size);
        if (taken <= 0)
            return -1;
        *peer = &e.peer;
        *msg = buf;
        return taken;
    }
    if (!delivery)
        return -1;
    int n = delivery_length < size ? delivery_length : size;
    memcpy(buf, delivery, size_t(n));
    delivery = nullptr;
    if (n == 0)
        return 0;
    *peer = &delivery_peer;
    *msg = buf;
    return n;
}

int fake_listen(int index)
{
    fd_list_entry &e = fd_list[index];
    e.listen_socket = e.socket;
    e.socket = 0;
    e.conn_state = AMB_CONN_LISTENING;
    return 0;
}

int fake_accept(int, sockaddr_storage *peer)
{
    memset(peer, 0, sizeof *peer);
    peer->ss_family = AF_INET;
    return fake_open(0, 0);
}

int fake_tcp_connect(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.connected)
        return 0;
    if (tcp_connects_at_once) {
        e.connected = 1;
        e.conn_state = AMB_CONN_CONNECTED;
        e.established = 1;
    } else {
        e.send_pending = 1;
        e.conn_state = AMB_CONN_HANDSHAKE;
    }
    return 0;
}

void reset_agent()
{
    fuzz_ns = 1000000000000ull;
    next_fd = 0;
    delivery = nullptr;
    fuzz_reset_tables();
    setup_funct_ptrs(0, AMB_LAYER_UDP);
    fd_list[0].socket = fake_open(0, 0);
    fd_list[0].layer = AMB_LAYER_UDP;
    fd_list[0].bind_port = AMB_DEFAULT_PORT;
    fd_list[0].connected = 1;
    fd_list[0].conn_state = AMB_CONN_CONNECTED;
    amb_now = amb_clock(0);
    amb_traffic_init();
}

void header(uint8_t *buf, int n, uint8_t kind, uint32_t cw, uint32_t flow)
{
    buf[0] = kind;
    buf[15] = AMB_SIG_END;
    amb_put32(buf + AMB_OFF_MAGIC, AMB_MAGIC);
    amb_put32(buf + AMB_OFF_PAYLOAD_LEN, uint32_t(n - AMB_HDR_LEN - AMB_TRAILER_LEN));
    amb_put32(buf + AMB_OFF_CW, cw);
    amb_put32(buf + AMB_OFF_TOKEN, amb_rsv_token);
    amb_put32(buf + AMB_OFF_FLOW, flow);
}

// A set-up whose fields lie in the ranges the agent takes, built from the record's bytes.
int setup_request(uint8_t *buf, const uint8_t *in, int n, uint32_t flow)
{
    uint8_t b[16] = {};
    memcpy(b, in, size_t(n < 16 ? n : 16));
    const int length = AMB_HDR_LEN + 132 + AMB_TRAILER_LEN;
    memset(buf, 0, size_t(length));
    header(buf, length, AMB_SIG_CONTROL, CTL_FLOW_SETUP, flow);
    uint8_t *p = buf + AMB_HDR_LEN;
    amb_put32(p + 4, b[0] & 0x0F);                          // mode and role
    amb_put32(p + 8, PORTS[b[1] & 3] + (b[1] >> 2) % 8);     // bind port
    amb_put32(p + 12, 2 + b[2] % 3);                        // IP, UDP, TCP
    amb_put32(p + 16, PORTS[b[3] & 3]);
    amb_put32(p + 20, (b[3] & 0x80) ? 16 : 4);
    amb_put32(p + 24, INADDR_LOOPBACK);
    amb_put32(p + 40, b[4] & 0x3F);                         // DSCP
    amb_put32(p + 44, b[5] & 7);                            // flags
    amb_put32(p + 48, b[6] == 0xFF ? 1 : 0);                // interface
    amb_put32(p + 52, amb_get32(b + 12));                   // fill
    amb_put32(p + 56, uint32_t(b[7] << 8 | b[8]) % 2600);    // payload size
    amb_put32(p + 60, uint32_t(b[9] << 8 | b[10]) * (b[11] & 0x80 ? 50 : 1));
    amb_put32(p + 64, b[11] & 0x7F);                        // frames
    tcp_connects_at_once = (b[5] & 0x80) != 0;
    return length;
}

// A message for a flow entry: data (sequence and stamp from the bytes) or a handshake.
void shape_datagram(uint8_t *buf, int n, uint8_t choice, uint32_t flow)
{
    if (n < AMB_HDR_LEN + AMB_TRAILER_LEN || (choice & 0x80))
        return;  // raw
    uint32_t cw = DATA_WORDS[choice & 7];
    header(buf, n, cw == CTL_LEARNING ? AMB_SIG_CONTROL : AMB_SIG_DATA, cw, 0);
    amb_put_le(buf + 1, flow, 3);
    if (cw == CTL_LEARNING && n >= AMB_HDR_LEN + 12)
        amb_put32(buf + 52, (choice & 8) ? 3 : 1);
}

void run_due_timers()
{
    amb_clock_update();
    for (int i = 0; i < 64 && amb_timer_active_head != 0 && amb_timers[amb_timer_active_head].remaining == 0; ++i) {
        const amb_timer head = amb_timers[amb_timer_active_head];
        amb_timer_pop();
        amb_dispatch_timer(head.key, head.type);
    }
}

// The loop's receive pass over one entry's sockets, as select would have found them ready.
void deliver(int index)
{
    fd_set ready;
    FD_ZERO(&ready);
    const fd_list_entry &e = fd_list[index];
    if (e.socket > 0 && e.socket < FD_SETSIZE)
        FD_SET(e.socket, &ready);
    if (e.listen_socket > 0 && e.listen_socket < FD_SETSIZE)
        FD_SET(e.listen_socket, &ready);
    amb_recv_data(&ready);
}

void writable(int index)
{
    fd_set ready;
    FD_ZERO(&ready);
    if (fd_list[index].socket > 0 && fd_list[index].socket < FD_SETSIZE)
        FD_SET(fd_list[index].socket, &ready);
    amb_send_data(&ready);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    amb_OS_set_stderr(fopen("/dev/null", "w"));
    amb_clock_source = fuzz_clock;
    for (int layer : {AMB_LAYER_IP, AMB_LAYER_UDP, AMB_LAYER_TCP}) {
        layer_ops &ops = amb_layer_table[layer];
        ops.open = fake_open;
        ops.close = fake_close;
        ops.recv = fake_recv;
        ops.send = sink_send;
        ops.send_to_peer = sink_send;
        if (layer == AMB_LAYER_TCP) {
            ops.listen = fake_listen;
            ops.accept = fake_accept;
            ops.connect = fake_tcp_connect;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reset_agent();
    static uint8_t buf[AMB_BUF_SIZE];
    static uint32_t tn;
    for (int record = 0; record < MAX_RECORDS && size >= 3; ++record) {
        const uint8_t kind = data[0];
        const uint8_t *bytes = data + 3;
        const int n = int(fuzz_take_record(data, size, 3, buf));

        const uint32_t flow = 1 + ((kind >> 3) & 7) % FLOWS;
        const int flow_index = get_index_for_flow(flow);
        const bool own_peer = (kind >> 6) == 3 && amb_is_flow_entry(flow_index);
        const sockaddr_storage peer = own_peer ? fd_list[flow_index].peer : fuzz_loopback(PORTS[kind >> 6]);
        switch (kind & 7) {
        case SETUP: {
            int m = setup_request(buf, bytes, n, flow);
            amb_put32(buf + AMB_OFF_TN, ++tn);
            handle_pkt(0, m, &peer, buf);
            break;
        }
        case CONTROL:
            if (n >= AMB_HDR_LEN + AMB_TRAILER_LEN && n > 0 && !(bytes[0] & 0x80)) {
                header(buf, n, AMB_SIG_CONTROL, CONTROL_WORDS[bytes[0] & 7], (bytes[0] & 8) ? 0 : flow);
                amb_put32(buf + AMB_OFF_TN, ++tn);
            }
            handle_pkt(0, n, &peer, buf);
            break;
        case DATAGRAM:
        case DATAGRAM_TOO:
            if (!amb_is_flow_entry(flow_index))
                break;
            shape_datagram(buf, n, n > 0 ? bytes[0] : 0, flow);
            delivery = buf;
            delivery_length = n;
            delivery_peer = peer;
            deliver(flow_index);
            delivery = nullptr;
            break;
        case TIME:
        case TIME_TOO: {
            uint64_t advance = 0;
            for (int i = 0; i < n && i < 3; ++i)
                advance = advance << 8 | bytes[i];
            fuzz_ns += advance * 1000;
            run_due_timers();
            break;
        }
        case WRITABLE:
            if (amb_is_flow_entry(flow_index))
                writable(flow_index);
            break;
        case REPORT:
            if (amb_build_stat_resp(flow_index < 0 ? 0 : flow_index, flow, 1) != AMB_STAT_RESP_LEN
                || amb_ones_sum(amb_resp_buf, AMB_STAT_RESP_LEN) != AMB_CHECKSUM_TARGET)
                __builtin_trap();
            if (amb_stats_report_text().empty())
                __builtin_trap();
            break;
        }
    }
    return 0;
}
