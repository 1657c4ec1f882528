// Feeds arbitrary datagrams to the agent's message handler. The input is a sequence of
// records (one byte choosing the source, two bytes of length, the datagram), handled in
// order on a freshly reset agent, so that reservations, tokens and repeated requests meet.
// Answers go to a sink that checks each one instead of to the network.
#include "control.h"
#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "wire.h"

#include "fuzz_support.h"

#include <cstdio>

namespace {

constexpr int MAX_RECORDS = 8;

// Every message the agent sends must be a whole answer.
int sink_send(int, const uint8_t *buf, int length, const sockaddr_storage *)
{
    fuzz_check_built(buf, length);
    return 0;
}

int sink_open(uint32_t, uint32_t)
{
    return -1;  // nothing opens a real socket here
}

void reset_agent()
{
    fuzz_reset_tables();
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
        size_t n = fuzz_take_record(data, size, 3, buf);
        sockaddr_storage peer = fuzz_loopback(uint16_t(40000 + (source & 3)));
        handle_pkt(0, int(n), &peer, buf);
    }
    return 0;
}
