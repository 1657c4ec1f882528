// Feeds the reservation & relay server role and the registering agent's role with sequences
// of datagrams from a few peers, on the control and the repository entry, while the agent
// clock moves on so that entries expire. The first input byte chooses the role; then each
// record is: the source byte (bits 0-1 the peer, bit 2 the repository entry, bits 3-7 the
// clock's advance in steps of 8 s), a shape byte, two bytes of length and the datagram.
// Shapes below 0x80 fill in the header (magic, signature, a control word from the table,
// the payload length) and, on request, make address counts, record lengths and relay ids
// plausible, so that the handlers are reached past their first checks; 0x7F fires the
// renewal timer instead; other shapes leave the datagram raw. Whatever the agent sends goes
// to a sink that checks it.
#include "checksum.h"
#include "control.h"
#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "repos_client.h"
#include "repos_relay.h"
#include "repos_table.h"
#include "repos_wire.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include "fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr int MAX_RECORDS = 12;
constexpr uint32_t WORDS[16] = {54, 56, 57, 58, 59, 60, 61, 62, 63, 62, 56, 128, 130, 132, 36, 33};
constexpr uint8_t SHAPE_RAW = 0x80;
constexpr uint8_t SHAPE_RECORDS = 0x10;
constexpr uint8_t SHAPE_RELAY = 0x20;
constexpr uint8_t SHAPE_TIMER = 0x7F;

bool server_role;
int dummy_fd;

int expected_length(uint32_t cw)
{
    switch (cw) {
    case CTL_REPOS_REG_REQ: return 444;
    case CTL_REPOS_UNREG_REQ:
    case CTL_REPOS_REG_RESP:
    case CTL_REPOS_QUERY_RESP: return 472;
    case CTL_REPOS_LIST_RESP: return 1192;
    case CTL_REPOS_RELAY_REQ: return RELAY_MSG_LEN;
    case CTL_REPOS_RELAY_RESP: return RELAY_RESP_LEN;
    default: return 0;
    }
}

// A forwarded relay message is the received one padded to 1460 bytes; everything else the
// agent builds itself, whole and of its layout's length.
int sink_send(int, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    if (!dest || length < AMB_HDR_LEN + AMB_TRAILER_LEN || length > AMB_BUF_SIZE)
        __builtin_trap();
    uint32_t cw = amb_get32(buf + AMB_OFF_CW);
    if (server_role && cw == CTL_REPOS_RELAY_REQ) {
        if (length != RELAY_MSG_LEN)
            __builtin_trap();
        return 0;
    }
    fuzz_check_built(buf, length);
    int expected = expected_length(cw);
    if (expected != 0 && length != expected)
        __builtin_trap();
    return 0;
}

int sink_open(uint32_t, uint32_t)
{
    return -1;
}

sockaddr_storage peer_address(int n)
{
    return fuzz_loopback(uint16_t(40000 + n));
}

void open_entry(int index)
{
    setup_funct_ptrs(index, AMB_LAYER_UDP);
    fd_list[index].layer = AMB_LAYER_UDP;
    fd_list[index].socket = dummy_fd;
    fd_list[index].connected = 1;
}

void reset_agent(bool server)
{
    server_role = server;
    fuzz_ns = 1000000000;
    fuzz_reset_tables();
    open_entry(0);
    fd_list[0].bind_port = AMB_DEFAULT_PORT;
    open_entry(amb_repos_index());
    fd_list[amb_repos_index()].bind_port = AMB_REPOS_PORT;
    amb_now = amb_clock(0);
    amb_relay_reset();
    amb_repos_reset_client();
    amb_repos_role = server;
    repos_init();
    if (!server) {
        amb_repos_server = "127.0.0.1:40000";
        amb_repos_addr = peer_address(0);
        amb_adv_port = AMB_DEFAULT_PORT;
        strcpy(amb_host_name, "fuzz-host");
        amb_repos_register_pending = true;
        amb_timer_handlers[AMB_TIMER_REPOS_REREGISTER] = amb_repos_timer_expired;
    }
}

// Makes counts, record lengths and relay fields plausible for the handlers' deeper paths.
void shape_fields(uint8_t *buf, int n, uint32_t cw, uint8_t shape)
{
    uint8_t *p = buf + AMB_HDR_LEN;
    int payload = n - AMB_HDR_LEN - AMB_TRAILER_LEN;
    if ((shape & SHAPE_RECORDS) != 0) {
        int count_at = cw == CTL_REPOS_UNREG_REQ ? ENDPT_REC_COUNT : REG_REQ_COUNT;
        int records_at = cw == CTL_REPOS_UNREG_REQ ? ENDPT_REC_PRIVATE : REG_REQ_PRIVATE;
        if (payload >= count_at + 4) {
            uint32_t count = p[count_at + 3] % 9;
            amb_put32(p + count_at, count);
            for (uint32_t i = 0; i < count && records_at + int(i + 1) * ENDPT_ADDR_LEN <= payload; ++i)
                amb_put32(p + records_at + int(i) * ENDPT_ADDR_LEN, 4);
        }
        if (cw == CTL_REPOS_REG_RESP && payload >= ENDPT_RECORD_LEN)
            amb_put32(p + ENDPT_REC_PUBLIC, p[ENDPT_REC_PUBLIC + 3] % 17);
        if (cw == CTL_REPOS_QUERY_REQ && payload >= QUERY_REQ_READ)
            amb_put32(p + REPOS_NAME_LEN, 4);
    }
    if ((shape & SHAPE_RELAY) != 0 && payload >= RELAY_HDR_WORDS) {
        amb_put32(p, p[3] % 8);
        amb_put32(p + 4, p[7] % 8);
        uint32_t room = uint32_t(payload - RELAY_HDR_WORDS);
        uint32_t inner = amb_get32(p + 8);
        amb_put32(p + 8, room == 0 ? 0 : inner % (room + 1));
    }
}

void check_table()
{
    uint32_t in_use = 0;
    for (uint32_t id = 1; id < uint32_t(REPOS_TABLE_SIZE); ++id) {
        if (repos_id_in_use(id)) {
            ++in_use;
            const repos_entry &e = repos_table[id];
            if (e.private_count > REPOS_MAX_PRIVATE || e.name[REPOS_NAME_LEN - 1] != '\0')
                __builtin_trap();
        }
    }
    if (in_use != repos_in_use)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    amb_OS_set_stderr(fopen("/dev/null", "w"));
    dummy_fd = open("/dev/null", O_RDWR);
    amb_clock_source = fuzz_clock;
    for (layer_ops &ops : amb_layer_table) {
        ops.open = sink_open;
        ops.send = sink_send;
        if (ops.send_to_peer != amb_common_pre_send)
            ops.send_to_peer = sink_send;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    reset_agent((data[0] & 1) != 0);
    ++data;
    --size;
    static uint8_t buf[AMB_BUF_SIZE];
    for (int record = 0; record < MAX_RECORDS && size >= 4; ++record) {
        uint8_t source = data[0];
        uint8_t shape = data[1];
        size_t n = fuzz_take_record(data, size, 4, buf);

        fuzz_ns += uint64_t(source >> 3) * 8000000000ull;
        if (shape == SHAPE_TIMER) {
            amb_clock_update();
            amb_repos_timer_expired(0);
            continue;
        }
        if ((shape & SHAPE_RAW) == 0 && n >= size_t(AMB_HDR_LEN)) {
            uint32_t cw = WORDS[shape & 15];
            buf[0] = AMB_SIG_CONTROL;
            buf[15] = AMB_SIG_END;
            amb_put32(buf + AMB_OFF_MAGIC, AMB_MAGIC);
            amb_put32(buf + AMB_OFF_CW, cw);
            amb_put32(buf + AMB_OFF_PAYLOAD_LEN, n >= size_t(AMB_HDR_LEN + AMB_TRAILER_LEN)
                                                     ? uint32_t(n - AMB_HDR_LEN - AMB_TRAILER_LEN) : 0);
            shape_fields(buf, int(n), cw, shape);
        }
        sockaddr_storage peer = peer_address(source & 3);
        int index = (source & 4) != 0 ? amb_repos_index() : 0;
        handle_pkt(index, int(n), &peer, buf);
        if (server_role)
            check_table();
    }
    return 0;
}
