// Feeds arbitrary datagrams to the agent's message handler. The input is a sequence of
// records (one byte choosing the source, two bytes of length, the datagram), handled in
// order on a freshly reset agent, so that reservations, tokens and repeated requests meet.
// Answers go to a sink that checks each one instead of to the network.
#include "checksum.h"
#include "control.h"
#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>

namespace {

constexpr int MAX_RECORDS = 8;

// Every message the agent sends must be a whole answer: signed, and summing to 0x3704.
int sink_send(int, const uint8_t *buf, int length, const sockaddr_storage *)
{
    if (length < AMB_HDR_LEN + AMB_TRAILER_LEN || length > AMB_BUF_SIZE)
        __builtin_trap();
    if (amb_get_le(buf + 11, 4) != amb_crc32(buf, 11) || buf[15] != AMB_SIG_END)
        __builtin_trap();
    if (amb_ones_sum(buf, length) != AMB_CHECKSUM_TARGET)
        __builtin_trap();
    if (int(amb_get32(buf + AMB_OFF_PAYLOAD_LEN)) != length - AMB_HDR_LEN - AMB_TRAILER_LEN)
        __builtin_trap();
    return 0;
}

int sink_open(uint32_t, uint32_t)
{
    return -1;  // nothing opens a real socket here
}

void reset_agent()
{
    amb_set_defaults();
    amb_reset_state();
    amb_timer_init();
    for (int i = 0; i < AMB_FD_MAX; ++i)
        reset_fd_entry(i);
    memset(flow_stats, 0, sizeof flow_stats);
    setup_funct_ptrs(0, AMB_LAYER_UDP);
    fd_list[0].layer = AMB_LAYER_UDP;
    fd_list[0].bind_port = AMB_DEFAULT_PORT;
    fd_list[0].connected = 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    amb_OS_set_stderr(fopen("/dev/null", "w"));
    for (layer_ops &ops : amb_layer_table) {
        ops.open = sink_open;
        ops.send = sink_send;
        ops.send_to_peer = sink_send;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reset_agent();
    static uint8_t buf[AMB_BUF_SIZE];
    for (int record = 0; record < MAX_RECORDS && size >= 3; ++record) {
        uint8_t source = data[0];
        size_t length = size_t(data[1]) << 8 | data[2];
        data += 3;
        size -= 3;
        if (length > size)
            length = size;
        // What the receive path hands on: at most a buffer, zeroed behind the datagram.
        size_t n = length < sizeof buf ? length : sizeof buf;
        memset(buf, 0, sizeof buf);
        memcpy(buf, data, n);
        data += length;
        size -= length;

        sockaddr_storage peer = {};
        sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&peer);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in->sin_port = htons(uint16_t(40000 + (source & 3)));
        handle_pkt(0, int(n), &peer, buf);
    }
    return 0;
}
