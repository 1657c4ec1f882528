// The counters of every received data message: stamps, latency, inter-packet gaps, sequence
// losses, jitter, and the media delivery index of each one-second interval.
#include "traffic.h"

#include "fdlist.h"
#include "flow_stats.h"
#include "platform.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <cinttypes>

namespace {

constexpr uint64_t STAMP_MASK = (uint64_t(1) << 48) - 1;  // signature stamps hold 48 bits of ns
constexpr int64_t VB_MIN_START = INT64_MAX;
constexpr int64_t VB_MAX_START = -1;

void aggregate(uint64_t value, uint64_t &min, uint64_t &max, uint64_t &sum, uint64_t &count)
{
    if (value < min)
        min = value;
    if (value > max)
        max = value;
    sum += value;
    count += 1;
}

int64_t signed_word(uint64_t w)
{
    return static_cast<int64_t>(w);
}

void keep_extremes(uint64_t *s, int64_t vb)
{
    if (vb < signed_word(s[FS_VB_MIN]))
        s[FS_VB_MIN] = static_cast<uint64_t>(vb);
    if (vb > signed_word(s[FS_VB_MAX]))
        s[FS_VB_MAX] = static_cast<uint64_t>(vb);
}

uint64_t distance(uint64_t a, uint64_t b)
{
    return a > b ? a - b : b - a;
}

// A double as a signed 64-bit count, kept within what the type holds.
int64_t clamp_to_int64(double v)
{
    if (!(v > -9.0e18))
        return -9000000000000000000LL;
    if (v > 9.0e18)
        return 9000000000000000000LL;
    return int64_t(v);
}

// Sequence step d from the last counted packet: jitter for an in-sequence packet, losses
// and out-of-sequence counts otherwise.
void count_sequence(fd_list_entry &e, uint64_t *s, uint8_t d, uint64_t gap, uint64_t stamp_us)
{
    if (d == 1) {
        if (gap == 0 || e.prev_sig_stamp == 0) {
            s[FS_JITTER] = 0;
            return;
        }
        // D = |local gap| - |sender's gap|; the jitter word moves by |D| - (J + 8) / 16.
        uint64_t sent_gap = distance(stamp_us, e.prev_sig_stamp);
        uint64_t j = s[FS_JITTER] == UINT64_MAX ? 0 : s[FS_JITTER];
        s[FS_JITTER] = j - ((j + 8) >> 4) + distance(gap, sent_gap);
        return;
    }
    s[FS_OOSEQ] += 1;
    s[FS_INTERVAL_LOSSES] += 1;
    if (d >= 2 && d <= 5)
        s[FS_LOSS_RUN1 + d - 2] += 1;
    else if (d >= 6)
        s[FS_LOSS_RUN1 + 4] += 1;
}

void count_mdi(int index, uint64_t *s, int length)
{
    fd_list_entry &e = fd_list[index];
    s[FS_INTERVAL_BYTES] += uint64_t(length);
    if (s[FS_RX_PKTS] == 0) {
        amb_OS_log_error("%s: Starting MDI measurement for flow_id(%d)\n", "amb_count_rxpkt", int(e.flow_id));
        s[FS_VB_MIN] = static_cast<uint64_t>(VB_MIN_START);
        s[FS_VB_MAX] = static_cast<uint64_t>(VB_MAX_START);
        s[FS_INTERVAL_START] = s[FS_RX_END];
        amb_timer_add(e.flow_id, AMB_MDI_PERIOD_US, AMB_TIMER_MDI_ROLLUP);
        return;
    }
    uint64_t span = amb_now > s[FS_INTERVAL_START] ? amb_now - s[FS_INTERVAL_START] : 0;
    int64_t expected = clamp_to_int64(double(span) * double(e.byte_rate) / 1e6);
    int64_t vb1 = clamp_to_int64(double(s[FS_INTERVAL_BYTES]) - double(expected));
    int64_t vb2 = clamp_to_int64(double(vb1) + length);
    s[FS_VB1] = static_cast<uint64_t>(vb1);
    s[FS_VB2] = static_cast<uint64_t>(vb2);
    keep_extremes(s, vb1);
    keep_extremes(s, vb2);
}

} // namespace

void amb_count_rxpkt(int index, const uint8_t *msg, int length, bool with_ring)
{
    fd_list_entry &e = fd_list[index];
    uint64_t *s = flow_stats[index];
    uint64_t stamp_ns = amb_get_le(msg + 5, 6);
    uint64_t stamp_us = stamp_ns / 1000;
    uint8_t sequence = msg[4];

    if (with_ring) {
        amb_arrival_slot = (amb_arrival_slot + 1) % 8;
        amb_arrival_ring[amb_arrival_slot] = amb_clock(1);
    }
    uint64_t previous_stamp = amb_prev_sig_stamp;
    e.prev_clock = amb_now;
    amb_clock_rx_refresh(stamp_us);
    if (s[FS_RX_START] == 0)
        s[FS_RX_START] = amb_now;
    s[FS_RX_END] = amb_now;
    // One-way delay, modulo the 48 bits of the sender's stamp.
    s[FS_LAT_SUM] += (((amb_now * 1000) - stamp_ns) & STAMP_MASK) / 1000;
    s[FS_LAT_COUNT] += 1;
    if (amb_no_ipg)
        return;

    uint64_t gap = 0;
    if (e.prev_clock != 0) {
        gap = amb_now - e.prev_clock;
        aggregate(gap, amb_gaps.local_min, amb_gaps.local_max, amb_gaps.local_sum, amb_gaps.local_count);
    }
    // Gaps between the senders' stamps; a stamp older than the last one (reordering, another
    // sender) gives no gap.
    if (previous_stamp != 0 && stamp_us >= previous_stamp)
        aggregate(stamp_us - previous_stamp, amb_gaps.sig_min, amb_gaps.sig_max, amb_gaps.sig_sum,
                  amb_gaps.sig_count);

    count_sequence(e, s, uint8_t(sequence - e.last_rx_seq), gap, stamp_us);
    count_mdi(index, s, length);

    s[FS_RX_PKTS] += 1;
    s[FS_RX_BYTES] += uint64_t(length);
    e.last_rx_seq = sequence;
    amb_prev_sig_stamp = stamp_us;
    e.prev_sig_stamp = stamp_us;
}

void amb_mdi_reset(int index)
{
    uint64_t *s = flow_stats[index];
    s[FS_VB1] = 0;
    s[FS_VB2] = 0;
    s[FS_VB_MAX] = static_cast<uint64_t>(VB_MAX_START);
    s[FS_VB_MIN] = static_cast<uint64_t>(VB_MIN_START);
    s[FS_INTERVAL_BYTES] = 0;
    s[FS_INTERVAL_LOSSES] = 0;
    s[FS_INTERVAL_START] = s[FS_RX_END];
}

void amb_mdi_rollup(int index)
{
    uint64_t *s = flow_stats[index];
    if (s[FS_INTERVAL_BYTES] == 0)
        return;
    s[FS_MDI_INTERVALS] += 1;
    s[FS_PREV_DELAY_FACTOR] = s[FS_DELAY_FACTOR];
    int64_t vb_max = signed_word(s[FS_VB_MAX]);
    int64_t vb_min = signed_word(s[FS_VB_MIN]);
    uint64_t rate = fd_list[index].byte_rate;
    // A flow without a rate, or an interval of a single packet, has no buffer spread.
    s[FS_DELAY_FACTOR] = rate == 0 || vb_max < vb_min
                             ? 0
                             : uint64_t(clamp_to_int64((double(vb_max) - double(vb_min)) / double(rate) * 1000.0));
    s[FS_DELAY_FACTOR_SUM] += s[FS_DELAY_FACTOR];
    s[FS_MEDIA_LOSS_RATE] = s[FS_INTERVAL_LOSSES];
    s[FS_MEDIA_LOSS_RATE_SUM] += s[FS_INTERVAL_LOSSES];
    amb_mdi_reset(index);
}

void amb_mdi_timer(uint32_t key)
{
    int index = get_index_for_flow(key);
    if (index < 0)
        return;
    amb_mdi_rollup(index);
    amb_timer_add(key, AMB_MDI_PERIOD_US, AMB_TIMER_MDI_ROLLUP);
    amb_sink_check_limits(index);
}
