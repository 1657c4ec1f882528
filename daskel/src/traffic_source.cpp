// The source: packet preparation, start, the rate-controlled tick and the send of each packet.
#include "traffic.h"

#include "checksum.h"
#include "fdlist.h"
#include "flow_stats.h"
#include "layers.h"
#include "platform.h"
#include "settings.h"
#include "timers.h"
#include "udp_batch.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t MIN_INTERVAL_US = 2;
constexpr uint64_t MAX_INTERVAL_US = uint64_t(1) << 27;
constexpr uint64_t LONG_WAIT_US = 10000000;  // a source ahead of a long interval waits this long
constexpr int64_t US_PER_S = 1000000;

uint64_t clock_now()
{
    return amb_clock(0) + amb_clock_offset;
}

int payload_size(const fd_list_entry &e)
{
    return int(e.pkt_len) - AMB_DATA_OVERHEAD;
}

void build_packet(int index)
{
    fd_list_entry &e = fd_list[index];
    amb_build_data_pkt(e.flow_id, e.msg_buf, payload_size(e), e.fill);
}

void stamp_packet(fd_list_entry &e)
{
    amb_update_signature(e.msg_buf, e.tx_seq, amb_now * 1000, payload_size(e));
}

// The source has stopped: its stop stamp is its last packet's; a command-line run ends.
void finish_source(int index)
{
    flow_stats[index][FS_TX_STOP] = flow_stats[index][FS_TX_END];
    fd_list[index].running = 0;
    amb_timer_remove(fd_list[index].flow_id, AMB_TIMER_SOURCE_TICK);
    if (index == 0 && amb_mode == AMB_MODE_SOURCE)
        amb_finish_run("amb_proc_src", "Finished sourcing traffic - exiting");
}

// A packet went out: the sequence, the frames left and the bytes that drive the rate move
// on. The last frame ends the source at once; false then.
bool account_sent(int index)
{
    fd_list_entry &e = fd_list[index];
    amb_count_txpkt(index, int(e.pkt_len));
    e.tx_seq = uint8_t(e.tx_seq + 1);
    if (e.frames_left > 0)
        e.frames_left -= 1;
    e.bytes_sent += e.pkt_len;
    if (e.frames_left > 0)
        return true;
    finish_source(index);
    return false;
}

void arm_tick(const fd_list_entry &e, uint64_t delay_us)
{
    amb_timer_add(e.flow_id, delay_us, AMB_TIMER_SOURCE_TICK);
}

// Packets the schedule has due now: one for each interval the flow is behind, and as many as
// a batch holds when the rate is unlimited; more than one only over UDP.
int packets_due(const fd_list_entry &e, int64_t lag)
{
    if (e.ops.send != amb_UDP_send)
        return 1;
    uint64_t due = e.interval == 0 ? AMB_UDP_BATCH : 1 + uint64_t(lag) / e.interval;
    if (due > uint64_t(AMB_UDP_BATCH))
        due = AMB_UDP_BATCH;
    return int(due < e.frames_left ? due : e.frames_left);
}

// Sends the due packets, each stamped with its own sequence, in one call; the number sent,
// 0 when the first would block, -1 on an error.
int send_burst(int index, int due)
{
    static uint8_t burst[AMB_UDP_BATCH][AMB_BUF_SIZE];
    uint8_t *bufs[AMB_UDP_BATCH];
    int lens[AMB_UDP_BATCH];
    fd_list_entry &e = fd_list[index];
    const int length = int(e.pkt_len);
    for (int i = 0; i < due; ++i) {
        memcpy(burst[i], e.msg_buf, size_t(length));
        amb_update_signature(burst[i], uint8_t(e.tx_seq + i), amb_now * 1000, payload_size(e));
        if (length % 2 != 0)
            std::swap(burst[i][length - 2], burst[i][length - 1]);
        bufs[i] = burst[i];
        lens[i] = length;
    }
    return amb_udp_send_batch(index, bufs, lens, due, &e.peer);
}

// µs the flow is behind its schedule (negative when ahead). A flow that has achieved no rate
// yet (nothing sent, or a long stall) counts as on time, so the next packet goes out now.
int64_t schedule_lag(const fd_list_entry &e, uint64_t elapsed)
{
    using wide = __int128;
    wide allowed = wide(e.byte_rate) * wide(elapsed) / US_PER_S;
    wide achieved = wide(e.bytes_sent) * US_PER_S / wide(elapsed);
    if (achieved == 0)
        return 0;
    wide lag = (allowed - wide(e.bytes_sent)) * US_PER_S / achieved;
    if (lag > INT64_MAX)
        return INT64_MAX;
    if (lag < INT64_MIN)
        return INT64_MIN;
    return int64_t(lag);
}

} // namespace

void amb_source_tick_timer(uint32_t key)
{
    int index = get_index_for_flow(key);
    if (index >= 0)
        amb_proc_src(index);
}

int amb_check_packet_params(const char *who, int layer, int64_t payload, int64_t rate)
{
    int64_t max = layer == AMB_LAYER_TCP ? AMB_TCP_PAYLOAD_MAX : AMB_DATA_PAYLOAD_MAX;
    if (payload < 0 || payload > max) {
        amb_OS_log_error("%s: ERROR: payload size %lld is out of range: at most %lld bytes on this layer\n", who,
                         static_cast<long long>(payload), static_cast<long long>(max));
        return -811;
    }
    if (rate < 0 || (payload + AMB_DATA_OVERHEAD) * rate > int64_t(UINT32_MAX)) {
        amb_OS_log_error("%s: ERROR: rate %lld packets per second of %lld bytes exceeds %u bytes per second\n", who,
                         static_cast<long long>(rate), static_cast<long long>(payload + AMB_DATA_OVERHEAD),
                         UINT32_MAX);
        return -811;
    }
    return 0;
}

void amb_source_setup(int index, uint32_t rate, uint32_t fill, uint32_t size, uint64_t frames)
{
    fd_list_entry &e = fd_list[index];
    memset(e.pending_buf, 0, sizeof e.pending_buf);
    e.pending_len = 0;
    memset(e.msg_buf, 0, sizeof e.msg_buf);
    e.fill = fill;
    e.pkt_len = size + AMB_DATA_OVERHEAD;
    build_packet(index);
    e.byte_rate = uint32_t(e.pkt_len * rate);
    if (e.byte_rate == 0)
        e.byte_rate = 10;
    e.interval = uint64_t(e.pkt_len) * US_PER_S / e.byte_rate;
    if (e.interval > 0 && e.interval < MIN_INTERVAL_US) {
        uint64_t factor = 1;
        while (factor < 99 && e.interval * factor < MIN_INTERVAL_US)
            ++factor;
        e.interval *= factor;
    }
    if (e.interval >= MAX_INTERVAL_US)
        e.interval = 0;
    e.frames_left = frames;
    e.traffic_mode = AMB_TRAFFIC_SOURCE;
}

int amb_proc_src_start(int index)
{
    fd_list_entry &e = fd_list[index];
    amb_now = clock_now();
    e.source_start = amb_now;
    e.first_activity = amb_now;
    e.bytes_sent = 0;
    e.send_pending = 0;
    if (e.frames_left == 0) {
        // Everything was sent before: a new start has nothing left to send.
        e.running = 0;
        return 0;
    }
    e.running = 1;
    build_packet(index);
    stamp_packet(e);
    int sent = amb_send_data_pkt(index, e.msg_buf, int(e.pkt_len), &e.peer);
    if (sent < 0) {
        int err = errno;
        amb_OS_log_error("%s: ERROR: Interface failure while sending traffic to target, terminating send\n",
                         "amb_proc_src_start");
        e.running = 0;
        errno = err;
        return -814;
    }
    if (sent == 1)
        return 0;
    if (account_sent(index))
        arm_tick(e, e.interval);
    return 0;
}

int amb_proc_src(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.first_activity == 0) {
        amb_clock_update();
        e.first_activity = amb_now;
    }
    if (e.frames_left == 0 || e.running != 1) {
        finish_source(index);
        return 0;
    }
    uint64_t elapsed = amb_now > e.source_start ? amb_now - e.source_start : 0;
    if (elapsed == 0) {
        elapsed = 100;
        e.source_start -= 100;
    }
    int64_t lag = schedule_lag(e, elapsed);
    if (lag < 0) {
        uint64_t lead = uint64_t(-(lag + 1)) + 1;
        bool long_wait = e.interval >= LONG_WAIT_US || lead >= LONG_WAIT_US - e.interval;
        arm_tick(e, long_wait ? LONG_WAIT_US : e.interval + lead);
        return 0;
    }
    int due = packets_due(e, lag);
    int sent = due > 1 ? send_burst(index, due) : 0;
    if (sent > 0) {
        for (int i = 0; i < sent; ++i)
            if (!account_sent(index))
                return 0;
        arm_tick(e, 0);
        return 0;
    }
    if (sent == 0) {
        stamp_packet(e);
        sent = amb_send_data_pkt(index, e.msg_buf, int(e.pkt_len), &e.peer);
    }
    if (sent < 0) {
        amb_OS_log_error("ERROR: Interface failure while sending traffic to target, terminating send\n");
        e.running = 0;
        return -814;
    }
    if (sent == 1)
        return 0;
    if (account_sent(index))
        arm_tick(e, e.interval > uint64_t(lag) ? e.interval - uint64_t(lag) : 0);
    return 0;
}

int amb_source_sent_pending(int index)
{
    return account_sent(index) ? amb_proc_src(index) : 0;
}

int amb_send_data_pkt(int index, uint8_t *buf, int length, const sockaddr_storage *peer)
{
    fd_list_entry &e = fd_list[index];
    if (!e.ops.send_to_peer) {
        errno = ENOTCONN;
        return -1;
    }
    // The checksum word of an odd-length packet starts at an odd offset: exchanged on the
    // wire, it keeps covering the packet as 16-bit words counted from its first byte.
    bool odd = length % 2 != 0 && length >= 2;
    if (odd)
        std::swap(buf[length - 2], buf[length - 1]);
    int result = e.ops.send_to_peer(index, buf, length, peer);
    int err = errno;
    if (odd)
        std::swap(buf[length - 2], buf[length - 1]);
    errno = err;
    return result;
}

void amb_count_txpkt(int index, int length)
{
    uint64_t *s = flow_stats[index];
    s[FS_TX_PKTS] += 1;
    s[FS_TX_BYTES] += uint64_t(length);
    if (s[FS_TX_START] == 0)
        s[FS_TX_START] = clock_now();
    s[FS_TX_END] = amb_now;
}

void amb_count_looppkt(int index, int length)
{
    flow_stats[index][FS_LOOP_PKTS] += 1;
    flow_stats[index][FS_LOOP_BYTES] += uint64_t(length);
}

void amb_mark_tx_stop(int index)
{
    if (fd_list[index].running)
        flow_stats[index][FS_TX_STOP] = clock_now();
}

void amb_traffic_init()
{
    amb_timer_handlers[AMB_TIMER_SOURCE_TICK] = amb_source_tick_timer;
    amb_timer_handlers[AMB_TIMER_MDI_ROLLUP] = amb_mdi_timer;
    amb_timer_handlers[AMB_TIMER_FLOW_CONNECT] = amb_hello_timer;
}
