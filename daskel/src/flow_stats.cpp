// The statistics request (control word 33) and its answer 47.
#include "flow_stats.h"

#include "answers.h"
#include "control.h"
#include "fdlist.h"
#include "platform.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <cerrno>
#include <cstring>

namespace {

// The header announces only the payload, so header and trailer come off the full message length,
// while sealing and sending use the full length.
constexpr int STAT_PAYLOAD_LEN = AMB_STAT_RESP_LEN - AMB_HDR_LEN - AMB_TRAILER_LEN;

// A count of zero gives 0 instead of a division by zero, so a flow with no samples reports an
// average of 0.
uint64_t average(uint64_t sum, uint64_t count)
{
    return count == 0 ? 0 : sum / count;
}

// Packet and byte rates since the entry's first activity, kept in the record.
void compute_rates(int index)
{
    uint64_t first = fd_list[index].first_activity;
    // Without elapsed time the rates already in the record stay as they are. The test also keeps
    // the unsigned subtraction below from wrapping and the divisor from being zero.
    if (amb_now == first || amb_now < first)
        return;
    // The product is formed in 128 bits because count * 1000000 can exceed 64 bits for large byte
    // counts. Times are in microseconds, so 1500 packets over 500000 give 3000 per second.
    unsigned __int128 elapsed = amb_now - first;
    uint64_t *s = flow_stats[index];
    auto rate = [&](uint64_t count) { return uint64_t((unsigned __int128)count * 1000000 / elapsed); };
    s[FS_RX_PKT_RATE] = rate(s[FS_RX_PKTS]);
    s[FS_RX_BYTE_RATE] = rate(s[FS_RX_BYTES]);
    s[FS_TX_PKT_RATE] = rate(s[FS_TX_PKTS]);
    s[FS_TX_BYTE_RATE] = rate(s[FS_TX_BYTES]);
}

// The statistics of the request's flow: its entry, else the entry that receives it, else entry 0.
int stats_entry(uint32_t flow)
{
    int index = get_index_for_flow(flow);
    if (index < 0)
        index = get_index_for_rx_flow(flow);
    return index < 0 ? 0 : index;
}

} // namespace

// The whole answer is zeroed first, so offsets that are not written below go out as zero. The
// rates are computed before amb_clock_update and so use amb_now as it stood on entry, whereas the
// time at offset 176 is the refreshed one.
int amb_build_stat_resp(int index, uint32_t flow, uint32_t tn)
{
    uint8_t *b = amb_resp_buf;
    memset(b, 0, AMB_STAT_RESP_LEN);
    amb_build_answer_header(b, STAT_PAYLOAD_LEN, tn, CTL_STAT_RESP);
    amb_put32(b + AMB_OFF_FLOW, flow);
    compute_rates(index);
    const fd_list_entry &e = fd_list[index];
    const uint64_t *s = flow_stats[index];
    amb_put32(b + 44, amb_binding_caps);
    amb_put32(b + 48, e.established);
    amb_put32(b + 52, e.conn_state);
    const uint64_t counters[] = {s[FS_RX_PKTS],  s[FS_RX_BYTES],    s[FS_RX_PKT_RATE], s[FS_RX_BYTE_RATE],
                                 s[FS_TX_PKTS],  s[FS_TX_BYTES],    s[FS_TX_PKT_RATE], s[FS_TX_BYTE_RATE],
                                 s[FS_LOOP_PKTS], s[FS_LOOP_BYTES]};
    for (size_t i = 0; i < sizeof counters / sizeof counters[0]; ++i)
        amb_put64(b + 56 + 8 * int(i), counters[i]);
    amb_put64(b + 136, amb_ctl_counters.rx_packets);
    amb_put64(b + 144, amb_ctl_counters.rx_bytes);
    amb_put64(b + 152, amb_ctl_counters.tx_packets);
    amb_put64(b + 160, amb_ctl_counters.tx_bytes);
    amb_put64(b + 168, amb_ctl_counters.unknown);
    amb_clock_update();
    amb_put64(b + 176, amb_now * 1000);
    // The ring is unrolled from the slot after amb_arrival_slot and ends with that slot itself:
    // with slot 2 the order is 3, 4, 5, 6, 7, 0, 1, 2.
    for (int k = 0; k < 8; ++k)
        amb_put64(b + 216 + 8 * k, amb_arrival_ring[(amb_arrival_slot + 1 + k) % 8]);
    amb_put64(b + 280, amb_gaps.local_min);
    amb_put64(b + 288, amb_gaps.local_max);
    amb_put64(b + 296, average(amb_gaps.local_sum, amb_gaps.local_count));
    amb_put64(b + 304, amb_gaps.sig_min);
    amb_put64(b + 312, amb_gaps.sig_max);
    amb_put64(b + 320, average(amb_gaps.sig_sum, amb_gaps.sig_count));
    for (int k = 0; k < 5; ++k)
        amb_put64(b + 328 + 8 * k, s[FS_LOSS_RUN1 + k]);
    amb_put64(b + 368, s[FS_OOSEQ]);
    // The record holds 16 times the jitter, so a stored 80 is reported as 5. The UINT64_MAX that
    // flow set-up stores goes out as 2^60 - 1.
    amb_put64(b + 400, s[FS_JITTER] >> 4);
    amb_put64(b + 408, average(s[FS_DELAY_FACTOR_SUM], s[FS_MDI_INTERVALS]));
    amb_put64(b + 416, average(s[FS_MEDIA_LOSS_RATE_SUM], s[FS_MDI_INTERVALS]));
    amb_put64(b + 424, s[FS_TX_START] * 1000);
    amb_put64(b + 432, s[FS_TX_END] * 1000);
    amb_put64(b + 440, s[FS_RX_START] * 1000);
    amb_put64(b + 448, s[FS_RX_END] * 1000);
    amb_put64(b + 456, s[FS_LAT_SUM]);
    amb_put64(b + 464, s[FS_LAT_COUNT]);
    amb_put64(b + 472, s[FS_TX_STOP] * 1000);
    amb_finish_answer(b, AMB_STAT_RESP_LEN);
    amb_resp_len = AMB_STAT_RESP_LEN;
    return AMB_STAT_RESP_LEN;
}

int amb_ctl_stat_read(const amb_request &r)
{
    int length = amb_build_stat_resp(stats_entry(r.flow), r.flow, r.tn);
    // Counted after the answer is built, so the control counters inside it do not include the
    // answer itself. A failed send is counted too.
    amb_ctl_counters.tx_packets += 1;
    amb_ctl_counters.tx_bytes += uint64_t(length);
    if (amb_send_on_control(amb_resp_buf, length, r.peer) < 0)
        amb_OS_log_error("%s: CTL_STAT_RD: error = %s\n", "handle_pkt", strerror(errno));
    return 0;
}
