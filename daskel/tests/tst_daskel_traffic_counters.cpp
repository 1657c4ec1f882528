// The traffic code inside one process, on an agent clock the test drives: source pacing and
// intervals, the counters of received packets (loss runs, latency, jitter, arrival ring, MDI),
// the TCP framing, packets on the wire, the loopback guard, the statistics answer and the
// text report.
#include "answers.h"
#include "checksum.h"
#include "fdlist.h"
#include "flow_stats.h"
#include "layers.h"
#include "platform.h"
#include "settings.h"
#include "state.h"
#include "tcp_framing.h"
#include "timers.h"
#include "traffic.h"
#include "wire.h"

#include "flow_harness.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstring>

namespace {

uint64_t fake_ns;
uint64_t fake_clock()
{
    return fake_ns;
}

// Packets in the order they were sent, headers included. It is emptied by reset_agent, so each
// test counts from zero.
QList<QByteArray> sent;
int capture_send(int, const uint8_t *buf, int length, const sockaddr_storage *)
{
    // The bytes are copied, as the sender may build its next packet in the same buffer. The 0
    // returned below stands for a send that worked.
    sent << QByteArray(reinterpret_cast<const char *>(buf), length);
    return 0;
}

constexpr int ENTRY = 1;
constexpr uint32_t FLOW = 5;

void reset_agent()
{
    amb_set_defaults();
    amb_reset_state();
    amb_timer_init();
    for (int i = 0; i < AMB_FD_MAX; ++i)
        reset_fd_entry(i);
    memset(flow_stats, 0, sizeof flow_stats);
    fake_ns = 1000000000000ull; // an agent clock of 1000 s
    // amb_now is set to match the fake clock at once, so the first refresh in a test sees just the
    // time the test itself let pass.
    amb_now = fake_ns / 1000;
    amb_prev_sig_stamp = 0;
    amb_refresh_source = 0;
    sent.clear();
}

// Entry 1 as a flow of the given mode whose sends the test captures.
fd_list_entry &flow_entry(uint32_t mode)
{
    fd_list_entry &e = fd_list[ENTRY];
    e.socket = 999; // never used: every send is captured
    e.flow_id = FLOW;
    e.traffic_mode = mode;
    e.layer = AMB_LAYER_UDP;
    e.connected = 1;
    e.conn_state = AMB_CONN_CONNECTED;
    e.ops.send_to_peer = capture_send;
    return e;
}

// Counts a data message of the sequence number, sent at stamp_us, arriving now.
void receive(uint8_t sequence, uint64_t stamp_us, int length = 100, uint32_t cw = 8)
{
    // A data message carries 56 bytes besides its payload, so length is the whole message and must
    // be at least 56: the default of 100 means a payload of 44. The stamp goes on the wire in
    // nanoseconds.
    QByteArray m = flows::dataMessage(cw, 0x10203, sequence, length - 56, stamp_us * 1000);
    amb_count_rxpkt(ENTRY, reinterpret_cast<const uint8_t *>(m.constData()), m.size(), cw == 3 || cw == 4);
}

void advance_us(uint64_t us)
{
    fake_ns += us * 1000;
}

// The source's tick falls due after us µs, as the loop runs it.
void tick(uint64_t us)
{
    advance_us(us);
    // The due tick is taken off before the source runs, because amb_proc_src arms the next one. A
    // timer of another type at the head is left alone.
    if (amb_timer_active_head != 0 && amb_timers[amb_timer_active_head].type == AMB_TIMER_SOURCE_TICK)
        amb_timer_pop();
    // The clock must be refreshed before the source runs, since the source decides from amb_now
    // what is due.
    amb_clock_loop_refresh();
    amb_proc_src(ENTRY);
}

QByteArray bytes(const uint8_t *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}

} // namespace

class TestDaskelTrafficCounters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        amb_OS_set_stderr(fopen("/dev/null", "w"));
        amb_clock_source = fake_clock;
    }

    void init() { reset_agent(); }

    void sourceIntervals_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<quint32>("payload");
        QTest::addColumn<quint64>("byteRate");
        QTest::addColumn<quint64>("interval");
        // The byte rate counts the whole packet: 100 * (64 + 56) = 12000. The interval is a
        // million µs divided by the rate, rounded down, so 3 a second gives 333333.
        QTest::newRow("100/s of 64") << 100u << 64u << quint64(12000) << quint64(10000);
        QTest::newRow("3/s of 1000") << 3u << 1000u << quint64(3168) << quint64(333333);
        // An interval of 1 µs is raised to 2, but at 2000000 a second the division already gives
        // 0, and that 0 is kept as it is.
        QTest::newRow("1000000/s: 1 µs becomes 2") << 1000000u << 64u << quint64(120000000) << quint64(2);
        QTest::newRow("2000000/s: 0 stays 0") << 2000000u << 64u << quint64(240000000) << quint64(0);
    }

    void sourceIntervals()
    {
        QFETCH(quint32, rate);
        QFETCH(quint32, payload);
        QFETCH(quint64, byteRate);
        QFETCH(quint64, interval);
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_NONE);
        // The entry starts without a mode; the set-up itself makes it a source, which the last
        // check confirms.
        amb_source_setup(ENTRY, rate, 0x01020304, payload, 10);
        QCOMPARE(e.byte_rate, byteRate);
        QCOMPARE(e.interval, interval);
        QCOMPARE(e.pkt_len, payload + 56);
        QCOMPARE(e.frames_left, quint64(10));
        QCOMPARE(e.traffic_mode, quint32(AMB_TRAFFIC_SOURCE));
    }

    void packetParameters_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<qint64>("payload");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<int>("result");
        // The limits are on the payload alone: 2400 for UDP and raw IP, 1404 for TCP, which with
        // the 56 bytes around it makes a message of 1460.
        QTest::newRow("UDP 2400") << int(AMB_LAYER_UDP) << qint64(2400) << qint64(1) << 0;
        QTest::newRow("UDP 2401") << int(AMB_LAYER_UDP) << qint64(2401) << qint64(1) << -811;
        QTest::newRow("IP 2401") << int(AMB_LAYER_IP) << qint64(2401) << qint64(1) << -811;
        QTest::newRow("TCP 1404") << int(AMB_LAYER_TCP) << qint64(1404) << qint64(1) << 0;
        QTest::newRow("TCP 1405") << int(AMB_LAYER_TCP) << qint64(1405) << qint64(1) << -811;
        QTest::newRow("negative payload") << int(AMB_LAYER_UDP) << qint64(-1) << qint64(1) << -811;
        QTest::newRow("negative rate") << int(AMB_LAYER_UDP) << qint64(64) << qint64(-5) << -811;
        // The byte rate has to fit in 32 bits: 57 * 75350303 = 4294967271 is just below 2^32, and
        // one packet more gives 4294967328, which is refused.
        QTest::newRow("57 bytes 75350303 times") << int(AMB_LAYER_UDP) << qint64(1) << qint64(75350303) << 0;
        QTest::newRow("57 bytes 75350304 times") << int(AMB_LAYER_UDP) << qint64(1) << qint64(75350304) << -811;
    }

    void packetParameters()
    {
        QFETCH(int, layer);
        QFETCH(qint64, payload);
        QFETCH(qint64, rate);
        QFETCH(int, result);
        QCOMPARE(amb_check_packet_params("test", layer, payload, rate), result);
    }

    // Late wake-ups are made up by the next ticks, and a source never runs ahead of its rate.
    void pacingKeepsTheRate_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<quint32>("maxLateUs");
        QTest::newRow("1000/s, wake-ups up to 3 ms late") << 1000u << 3000u;
        QTest::newRow("10000/s, up to 200 µs late") << 10000u << 200u;
        QTest::newRow("100000/s, up to 60 µs late") << 100000u << 60u;
    }

    void pacingKeepsTheRate()
    {
        QFETCH(quint32, rate);
        QFETCH(quint32, maxLateUs);
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_NONE);
        // Ten seconds' worth of frames for a run of one second, so the source cannot stop early
        // for lack of frames.
        amb_source_setup(ENTRY, rate, 1, 100, 10 * rate);
        // The start sends the first packet itself, without waiting for a tick. That is the extra 1
        // in the upper bounds below.
        QCOMPARE(amb_proc_src_start(ENTRY), 0);
        const uint64_t start_us = fake_ns / 1000;
        // A fixed seed makes the late wake-ups the same on each run, so a failure can be repeated.
        uint32_t lcg = 12345;
        while (fake_ns / 1000 - start_us < 1000000) {
            QVERIFY(amb_timer_active_head != 0);
            // A copy, because the pop frees the entry and the source may take it again for its
            // next tick.
            const amb_timer head = amb_timers[amb_timer_active_head];
            QCOMPARE(head.type, uint8_t(AMB_TIMER_SOURCE_TICK));
            // A wait wakes up late; a tick that is due at once costs 2 µs.
            lcg = lcg * 1103515245 + 12345;
            // The lateness runs from 0 to maxLateUs inclusive. The low bits of such a generator
            // repeat quickly, so they are shifted out first.
            advance_us(head.remaining > 0 ? head.remaining + (lcg >> 8) % (maxLateUs + 1) : 2);
            amb_timer_pop();
            amb_clock_loop_refresh();
            QCOMPARE(amb_proc_src(ENTRY), 0);
            const uint64_t elapsed = fake_ns / 1000 - start_us;
            // The bound is checked after each tick and not just at the end, so a burst that runs
            // ahead is caught: at 1000/s, 2500 µs allow 2 + 1 = 3 packets.
            QVERIFY2(flow_stats[ENTRY][FS_TX_PKTS] <= rate * elapsed / 1000000 + 1,
                     qPrintable(QString("%1 packets after %2 µs").arg(flow_stats[ENTRY][FS_TX_PKTS]).arg(elapsed)));
        }
        const quint64 packets = flow_stats[ENTRY][FS_TX_PKTS];
        // At 1000/s this accepts 990 to 1001 packets: up to one percent may be missing at the end,
        // as the last wake-up can be late with nothing after it to catch up.
        QVERIFY2(packets >= rate - rate / 100 && packets <= rate + 1, qPrintable(QString::number(packets)));
        // Three counts have to agree: the packets captured, the transmit counter and the frames
        // taken from the source's budget.
        QCOMPARE(quint64(sent.size()), packets);
        QCOMPARE(e.frames_left, 10 * rate - packets);
    }

    void sourceStopsAfterItsFrames()
    {
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_NONE);
        amb_source_setup(ENTRY, 1000, 1, 3, 2);
        QCOMPARE(amb_proc_src_start(ENTRY), 0);
        tick(1000);
        // The two frames went out with the start and the first tick, so this tick must send
        // nothing and leave no timer armed.
        tick(1000);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(e.running, uint8_t(0));
        QCOMPARE(flow_stats[ENTRY][FS_TX_STOP], flow_stats[ENTRY][FS_TX_END]);
        QVERIFY(amb_timer_active_head == 0);
        // A new start of a source that sent everything sends nothing.
        QCOMPARE(amb_proc_src_start(ENTRY), 0);
        QCOMPARE(sent.size(), 2);
    }

    void dataPacketsSumRightOnTheWire_data()
    {
        QTest::addColumn<int>("payload");
        QTest::newRow("even") << 100;
        QTest::newRow("odd") << 3;
        QTest::newRow("empty") << 0;
        QTest::newRow("largest") << 2400;
    }

    // Builds three packets, one from the start and one from each tick, and checks them as a
    // receiver would see them. Odd and empty payloads matter because the sum works on 16-bit
    // words.
    void dataPacketsSumRightOnTheWire()
    {
        QFETCH(int, payload);
        flow_entry(AMB_TRAFFIC_NONE);
        amb_source_setup(ENTRY, 1000, 0x0A0B0C0D, uint32_t(payload), 5);
        QCOMPARE(amb_proc_src_start(ENTRY), 0);
        tick(1000);
        tick(1000);
        QCOMPARE(sent.size(), 3);
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray &p = sent[i];
            QCOMPARE(p.size(), payload + 56);
            // The checksum field is chosen so that the 16-bit ones' complement sum over the whole
            // packet comes to this constant, whatever the payload is.
            QCOMPARE(harness::onesSum(p), quint16(0x3704));
            QCOMPARE(uchar(p[4]), uchar(i));
            const uint8_t *b = reinterpret_cast<const uint8_t *>(p.constData());
            // The CRC covers the 11 bytes in front of it, which include the sequence number, and
            // is stored low byte first.
            QCOMPARE(amb_get_le(b + 11, 4), quint64(amb_crc32(b, 11)));
            // The payload begins at byte 44 with the pattern's high byte first. With an empty
            // payload both sides are empty and the check holds.
            QCOMPARE(p.mid(44, qMin(payload, 3)), QByteArray::fromHex("0a0b0c").left(qMin(payload, 3)));
        }
    }

    void lossRunsAndOutOfSequence_data()
    {
        QTest::addColumn<QList<int>>("sequence");
        QTest::addColumn<QList<int>>("runs"); // runs of 1 to 5 or more
        QTest::addColumn<int>("outOfSequence");
        QTest::newRow("first packet 0 is in sequence") << QList<int>{0, 1, 2} << QList<int>{0, 0, 0, 0, 0} << 0;
        // Counting starts at 0, so a first packet numbered 3 means that 0, 1 and 2 were lost: a
        // run of three and one packet out of sequence.
        QTest::newRow("first packet 3") << QList<int>{3, 4} << QList<int>{0, 0, 1, 0, 0} << 1;
        // From 0 to 7 six packets are missing, which goes into the slot for 5 or more; from 7 to
        // 10 two are missing.
        QTest::newRow("10 after 7") << QList<int>{0, 7, 10} << QList<int>{0, 1, 0, 0, 1} << 2;
        QTest::newRow("2 lost, 1 lost") << QList<int>{0, 3, 5} << QList<int>{1, 1, 0, 0, 0} << 2;
        QTest::newRow("5 lost") << QList<int>{0, 6} << QList<int>{0, 0, 0, 0, 1} << 1;
        // A repeated number counts as out of sequence but not as a loss, so the loss slots stay at
        // 0.
        QTest::newRow("repeat") << QList<int>{0, 1, 1, 2} << QList<int>{0, 0, 0, 0, 0} << 1;
        // The number is one byte, so 0 follows 255 without a loss. The one run here comes from the
        // first packet, 254, ahead of which 254 are missing.
        QTest::newRow("wrap 255 to 0") << QList<int>{254, 255, 0, 1} << QList<int>{0, 0, 0, 0, 1} << 1;
    }

    void lossRunsAndOutOfSequence()
    {
        QFETCH(QList<int>, sequence);
        QFETCH(QList<int>, runs);
        QFETCH(int, outOfSequence);
        flow_entry(AMB_TRAFFIC_SINK);
        uint64_t stamp = 5000;
        for (int s : sequence) {
            advance_us(1000);
            // The stamp moves in step with the clock, so the loss counts are tested without any
            // jitter mixed in.
            stamp += 1000;
            receive(uint8_t(s), stamp);
        }
        // The five run counters lie next to each other from FS_LOSS_RUN1 on, and this indexing
        // depends on that order.
        for (int n = 0; n < 5; ++n)
            QCOMPARE(flow_stats[ENTRY][FS_LOSS_RUN1 + n], quint64(runs[n]));
        QCOMPARE(flow_stats[ENTRY][FS_OOSEQ], quint64(outOfSequence));
        QCOMPARE(flow_stats[ENTRY][FS_RX_PKTS], quint64(sequence.size()));
        QCOMPARE(flow_stats[ENTRY][FS_RX_BYTES], quint64(100 * sequence.size()));
    }

    void latencyIsTakenModulo48Bits()
    {
        flow_entry(AMB_TRAFFIC_SINK);
        // The sender's 48-bit stamp wrapped 1.5 ms before our clock's low 48 bits read 1000408 ns.
        const uint64_t wrap = uint64_t(1) << 48;
        fake_ns = 7 * wrap + 1000408; // a whole number of µs
        amb_now = fake_ns / 1000;
        // Sent 499592 ns before the 48-bit wrap and received 1000408 ns after it: together 1500000
        // ns, or 1500 µs. A plain subtraction without the modulo would give a huge value.
        QByteArray m = flows::dataMessage(8, 1, 0, 10, wrap - 499592);
        amb_count_rxpkt(ENTRY, reinterpret_cast<const uint8_t *>(m.constData()), m.size(), false);
        QCOMPARE(flow_stats[ENTRY][FS_LAT_SUM], quint64(1500));
        QCOMPARE(flow_stats[ENTRY][FS_LAT_COUNT], quint64(1));
    }

    void jitterFollowsTheGapDifferences()
    {
        flow_entry(AMB_TRAFFIC_SINK);
        // The largest value marks a jitter not yet measured. The first packet has no gap to
        // compare and turns it into 0.
        flow_stats[ENTRY][FS_JITTER] = UINT64_MAX; // as after a set-up
        receive(0, 10000);
        QCOMPARE(flow_stats[ENTRY][FS_JITTER], quint64(0));
        advance_us(1000);
        receive(1, 11000);
        QCOMPARE(flow_stats[ENTRY][FS_JITTER], quint64(0));
        advance_us(1500); // 500 µs later than sent
        receive(2, 12000);
        QCOMPARE(flow_stats[ENTRY][FS_JITTER], quint64(500));
        advance_us(1000);
        receive(3, 13000);
        // The jitter is kept 16 times too large to save its fractions: each step adds the
        // difference d and takes off (jitter + 8) >> 4. Here d is 0, so 500 - 31 = 469 is left.
        QCOMPARE(flow_stats[ENTRY][FS_JITTER], quint64(500 - (508 >> 4)));
        // These gaps are between the senders' stamps, 1000 µs apart each time, so the late arrival
        // does not show in them. Four packets make three gaps.
        QCOMPARE(amb_gaps.sig_min, quint64(1000));
        QCOMPARE(amb_gaps.sig_max, quint64(1000));
        QCOMPARE(amb_gaps.sig_count, quint64(3));
    }

    void arrivalRingKeepsTheLastEight()
    {
        flow_entry(AMB_TRAFFIC_SINK);
        // The ninth arrival wraps round to slot 0 and overwrites the first. Slot 1 still holds the
        // second arrival, 7 ms before the last. The ring keeps milliseconds.
        for (int i = 0; i < 9; ++i) {
            advance_us(1000);
            receive(uint8_t(i), 1000 * uint64_t(i + 1), 100, i % 2 ? 3 : 4);
        }
        QCOMPARE(amb_arrival_slot, 0);
        QCOMPARE(amb_arrival_ring[0], quint64(fake_ns / 1000000));
        QCOMPARE(amb_arrival_ring[1], quint64(fake_ns / 1000000 - 7));
    }

    void withoutGapsOnlyLatencyAndStampsCount()
    {
        flow_entry(AMB_TRAFFIC_SINK);
        amb_no_ipg = true;
        receive(0, 1000);
        receive(5, 2000);
        // The switch is put back before the checks, because a failing QCOMPARE leaves the function
        // at once and would carry it into the tests that follow.
        amb_no_ipg = false;
        QCOMPARE(flow_stats[ENTRY][FS_RX_PKTS], quint64(0));
        QCOMPARE(flow_stats[ENTRY][FS_LAT_COUNT], quint64(2));
        QCOMPARE(flow_stats[ENTRY][FS_OOSEQ], quint64(0));
        QVERIFY(flow_stats[ENTRY][FS_RX_START] != 0);
    }

    void mediaDeliveryIndex()
    {
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_SINK);
        e.byte_rate = 100000; // 1000 packets of 100 bytes a second
        // One second of packets, each 1 ms apart, with a burst: two arrive together.
        uint8_t seq = 0;
        for (int i = 0; i < 10; ++i) {
            // Sixth packet: no time passes, so it arrives together with the fifth. At any other
            // step the buffer drains exactly the 100 bytes that the next packet brings.
            advance_us(i == 5 ? 0 : 1000);
            receive(seq, 1000 * uint64_t(i + 1));
            seq = uint8_t(seq + (i == 7 ? 2 : 1)); // one packet lost
        }
        // Nothing in this test arms a timer, so this one is the roll-up that the received packets
        // armed, once and not once for each packet.
        QCOMPARE(amb_timer_active_count(), 1);
        amb_mdi_rollup(ENTRY);
        const uint64_t *s = flow_stats[ENTRY];
        QCOMPARE(s[FS_MDI_INTERVALS], quint64(1));
        // The virtual buffer spreads from 100 to 300 bytes (the burst): 2 ms at 100 000 bytes/s.
        QCOMPARE(s[FS_DELAY_FACTOR], quint64(2));
        QCOMPARE(s[FS_MEDIA_LOSS_RATE], quint64(1));
        // The roll-up closes the interval: its byte count goes back to 0, and this is how the next
        // call can tell that nothing arrived.
        QCOMPARE(s[FS_INTERVAL_BYTES], quint64(0));
        // An interval without packets leaves the values.
        amb_mdi_rollup(ENTRY);
        // Were an empty interval counted, it would pull down the averages that the statistics
        // answer makes from the sums and this count.
        QCOMPARE(s[FS_MDI_INTERVALS], quint64(1));
        QCOMPARE(s[FS_DELAY_FACTOR], quint64(2));
    }

    void tcpFraming_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("results"); // one take per chunk, then takes until 0
        const QByteArray a = flows::dataMessage(8, 1, 0, 100);
        const QByteArray b = flows::dataMessage(8, 1, 1, 1404);
        const QByteArray empty = flows::dataMessage(8, 1, 2, 0);
        QByteArray tooLong = flows::dataMessage(8, 1, 3, 10);
        // Bytes 20 to 23 hold the payload length, high byte first. 1405 is one above the TCP
        // limit.
        harness::putBe32(tooLong, 20, 1405);
        QByteArray negative = flows::dataMessage(8, 1, 3, 10);
        // The top bit makes the length negative when it is read as a signed 32-bit number, so a
        // test against the upper limit alone would let it through.
        harness::putBe32(negative, 20, 0x80000000);
        QTest::newRow("two messages in one read") << QList<QByteArray>{a + b} << QList<int>{156, 1460, 0};
        // A take returns the whole message with its 56 bytes: 100 gives 156 and 1404 gives 1460.
        // The 0 says that no complete message is left.
        QTest::newRow("header split after 20 bytes")
            << QList<QByteArray>{a.left(20), a.mid(20)} << QList<int>{0, 156, 0};
        QTest::newRow("empty payload") << QList<QByteArray>{empty} << QList<int>{56, 0};
        QTest::newRow("garbage, then a message")
            << QList<QByteArray>{QByteArray("\xCC junk \xDD more junk"), a} << QList<int>{0, 156, 0};
        QTest::newRow("garbage only") << QList<QByteArray>{QByteArray(3000, '\x11')} << QList<int>{0};
        // The refusal ends the test's loop even though a good message follows, and that message is
        // dropped with the rest: fewer than 20 bytes may remain held.
        QTest::newRow("payload 1405 is refused") << QList<QByteArray>{tooLong + a} << QList<int>{-1};
        QTest::newRow("negative payload is refused") << QList<QByteArray>{negative} << QList<int>{-1};
        // The rest of the cut message has no valid header, so it is skipped within the same call
        // that returns the whole message behind it.
        QTest::newRow("resynchronised after a cut message") << QList<QByteArray>{a.mid(30) + a} << QList<int>{156, 0};
    }

    void tcpFraming()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, results);
        uint8_t held[AMB_TCP_REASSEMBLY];
        uint32_t fill = 0;
        uint8_t out[AMB_BUF_SIZE];
        QList<int> got;
        for (const QByteArray &c : chunks) {
            // The reader's duty: bytes must fit behind what is already held, as the framing code
            // sees the buffer only after they are copied in.
            QVERIFY(fill + uint32_t(c.size()) <= sizeof held);
            memcpy(held + fill, c.constData(), size_t(c.size()));
            fill += uint32_t(c.size());
            // A take removes what it returns or skips from held and lowers fill to match, so the
            // next chunk is appended right behind the rest.
            int r = amb_tcp_take_message(held, &fill, out, sizeof out);
            got << r;
            while (r > 0)
                got << (r = amb_tcp_take_message(held, &fill, out, sizeof out));
        }
        QCOMPARE(got, results);
        // Garbage never piles up: at most a header's start of it stays.
        QVERIFY(fill < 20);
    }

    void learningMessageLayout()
    {
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_SINK);
        e.flow_id = 0x123456;
        e.bind_port = 18180;
        e.bind_addr = htonl(0x0A000002);
        // The stamp of the request is sent back in the answer. It takes 6 bytes on the wire, so
        // the top 16 bits are zero here.
        amb_req_stamp_ns = 0x0000AABBCCDDEEFFull;
        uint8_t m[AMB_LEARNING_LEN];
        amb_build_learning_msg(ENTRY, AMB_LEARNING_ANSWER, m);
        // This part is low byte first: flow 0x123456 becomes 56 34 12 in its three bytes, followed
        // by a 0 and the 48-bit stamp.
        QCOMPARE(bytes(m, 11).toHex(), QByteArray("cc563412"
                                                  "00"
                                                  "ffeeddccbbaa"));
        QCOMPARE(amb_get_le(m + 11, 4), quint64(amb_crc32(m, 11)));
        QCOMPARE(m[15], uint8_t(0xE2));
        QCOMPARE(bytes(m + 16, 40).toHex(), QByteArray("1f87c3a5"
                                                       "00000048"
                                                       "00000000"
                                                       "0000008b"
                                                       "00000000"
                                                       "00000000"
                                                       "00000000"
                                                       "0a000002"
                                                       "00004704"
                                                       "00000003"));
        QCOMPARE(bytes(m + 56, 70), QByteArray(70, '\0'));
        QCOMPARE(amb_ones_sum(m, AMB_LEARNING_LEN), quint16(0x3704));
    }

    void loopbackNeverTowardsItsOwnSockets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("another agent on this host") << "127.0.0.1" << 40000 << true;
        // A packet looped to a port that this agent holds would come straight back in and be
        // looped again without end.
        QTest::newRow("its own port") << "127.0.0.1" << 18180 << false;
        QTest::newRow("another flow's port") << "127.0.0.1" << 18190 << false;
        QTest::newRow("the control port") << "127.0.0.1" << 18100 << false;
        // The same port number is allowed on another host: the address and the port together
        // decide.
        QTest::newRow("its port on another host") << "10.200.1.2" << 18180 << true;
        QTest::newRow("broadcast") << "255.255.255.255" << 40000 << false;
        QTest::newRow("multicast") << "239.1.2.3" << 40000 << false;
    }

    void loopbackNeverTowardsItsOwnSockets()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, allowed);
        // The control entry and a second flow need a socket number here to count as open; neither
        // number is used for any traffic.
        fd_list[0].socket = 997;
        fd_list[0].bind_port = 18100;
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_LOOPBACK);
        e.bind_port = 18180;
        fd_list[2].socket = 998;
        fd_list[2].layer = AMB_LAYER_UDP;
        fd_list[2].bind_port = 18190;
        sockaddr_storage peer = {};
        sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&peer);
        in->sin_family = AF_INET;
        in->sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, qPrintable(address), &in->sin_addr);
        QCOMPARE(amb_loop_target_allowed(ENTRY, &peer), allowed);
        // Only a loopback entry loops back; a raw IP one never to this host.
        e.traffic_mode = AMB_TRAFFIC_SINK;
        QVERIFY(!amb_loop_target_allowed(ENTRY, &peer));
        e.traffic_mode = AMB_TRAFFIC_LOOPBACK;
        e.layer = AMB_LAYER_IP;
        // Raw IP has no ports to tell another program's socket from the agent's own, so the
        // loopback address is refused even for port 40000, which UDP may use.
        QCOMPARE(amb_loop_target_allowed(ENTRY, &peer), allowed && !address.startsWith("127."));
    }

    void statisticsAnswerLayout()
    {
        fd_list_entry &e = flow_entry(AMB_TRAFFIC_SINK);
        e.established = 1;
        // Two seconds of activity give the rates checked below: 200 / 2 = 100 packets, 20000 / 2 =
        // 10000 bytes received and 10 / 2 = 5 packets sent a second.
        e.first_activity = amb_now - 2000000;
        uint64_t *s = flow_stats[ENTRY];
        s[FS_RX_PKTS] = 200;
        s[FS_RX_BYTES] = 20000;
        s[FS_TX_PKTS] = 10;
        // A different number in each slot, 1 to 5, so that two slots swapped in the answer would
        // be noticed.
        for (int n = 0; n < 5; ++n)
            s[FS_LOSS_RUN1 + n] = uint64_t(n + 1);
        s[FS_OOSEQ] = 15;
        s[FS_JITTER] = 160;
        s[FS_MDI_INTERVALS] = 2;
        s[FS_DELAY_FACTOR_SUM] = 9;
        s[FS_MEDIA_LOSS_RATE_SUM] = 4;
        s[FS_RX_START] = 77;
        s[FS_LAT_SUM] = 123456;
        s[FS_LAT_COUNT] = 200;
        // The answer carries the average, 300 / 3 = 100, at byte 296. The minimum was not touched,
        // so it still has its largest value, at byte 280.
        amb_gaps.local_sum = 300;
        amb_gaps.local_count = 3;

        QCOMPARE(amb_build_stat_resp(ENTRY, 0xF00D, 42), AMB_STAT_RESP_LEN);
        // Copied out of the shared response buffer, so the checks work on fixed bytes even if
        // another answer is built later.
        const QByteArray a = bytes(amb_resp_buf, AMB_STAT_RESP_LEN);
        flows::Stats st{a};
        QVERIFY(st.valid());
        QCOMPARE(harness::be32(a, 20), 668u);
        QCOMPARE(harness::be32(a, 24), 42u);
        QCOMPARE(st.flow(), 0xF00Du);
        QCOMPARE(harness::be32(a, 44), 29u);
        QCOMPARE(st.established(), 1u);
        QCOMPARE(st.connState(), 4u);
        QCOMPARE(st.rxPackets(), quint64(200));
        QCOMPARE(flows::be64(a, 72), quint64(100));   // RX packet rate over 2 s
        QCOMPARE(flows::be64(a, 80), quint64(10000)); // RX byte rate
        QCOMPARE(flows::be64(a, 104), quint64(5));    // TX packet rate
        QCOMPARE(flows::be64(a, 176), quint64(amb_now * 1000));
        QCOMPARE(a.mid(184, 32), QByteArray(32, '\0'));
        QCOMPARE(flows::be64(a, 280), quint64(UINT64_MAX)); // no local gap yet
        QCOMPARE(flows::be64(a, 296), quint64(100));
        QCOMPARE(flows::be64(a, 320), quint64(0));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(st.lossRun(n), quint64(n));
        QCOMPARE(st.outOfSequence(), quint64(15));
        QCOMPARE(a.mid(376, 24), QByteArray(24, '\0'));
        // The stored jitter is 16 times the real one: 160 >> 4 = 10.
        QCOMPARE(st.jitter(), quint64(10));
        // The delay factor is averaged over the intervals in whole numbers, so 9 / 2 is rounded
        // down. An interval count of 2 also turns the loss rate sum of 4 into 2.
        QCOMPARE(flows::be64(a, 408), quint64(4)); // 9 / 2
        QCOMPARE(flows::be64(a, 416), quint64(2));
        // Kept in microseconds, sent in nanoseconds: 77 becomes 77000.
        QCOMPARE(st.rxStartNs(), quint64(77000));
        QCOMPARE(st.latencySum(), quint64(123456));
        QCOMPARE(st.latencyCount(), quint64(200));
        QCOMPARE(a.mid(480, 232), QByteArray(232, '\0'));
        QCOMPARE(harness::onesSum(a), quint16(0x3704));
        QCOMPARE(amb_resp_len, AMB_STAT_RESP_LEN);
    }

    void reportText()
    {
        flow_stats[0][FS_TX_PKTS] = 123;
        flow_stats[3][FS_JITTER] = 32;
        const QString text = QString::fromStdString(amb_stats_report_text());
        const QStringList lines = text.split('\n');
        // Two heading lines, 25 for each of the 41 entries, then 5 control counters, 8 arrival
        // times and 6 gap lines: with the empty rest 1047. The line numbers below build on the
        // same sum.
        QCOMPARE(lines.size(), 2 + 41 * 25 + 5 + 8 + 6 + 1); // and the empty rest after the last line feed
        QCOMPARE(lines[0], QString("Version =  3 Capabilities = 101f Status = 00"));
        QCOMPARE(lines[1], QString("Implementation Capabilities = 0000001d"));
        QCOMPARE(lines[2], QString("Flow               =        0"));
        QCOMPARE(lines[7], QString("TX Data Packets    =              123"));
        QCOMPARE(lines[2 + 3 * 25 + 17], QString("Jitter             =                2"));
        QCOMPARE(lines[2 + 40 * 25], QString("Flow               =       40"));
        QCOMPARE(lines[2 + 41 * 25], QString("RX Control Packets =                0"));
        QCOMPARE(lines[2 + 41 * 25 + 5], QString("Timestamp   0      =                0 msec"));
        QCOMPARE(lines[2 + 41 * 25 + 12], QString("Timestamp   7      =                0 msec"));
        QCOMPARE(lines[2 + 41 * 25 + 15], QString("Avg IPG (local)    = 0"));
        // Without a measured gap the minimum stays at the largest 64-bit value and is printed like
        // that, while the averages show 0 and are not divided by a count of zero.
        QCOMPARE(lines[2 + 41 * 25 + 16], QString("Min IPG (Sig TS)   = 18446744073709551615"));
        QCOMPARE(lines[2 + 41 * 25 + 18], QString("Avg IPG (Sig TS)   = 0"));
    }

    void ipDumpNamesTheProtocol()
    {
        // A header of 20 bytes (IHL 5) and 4 of payload. The total length says 32 on purpose of
        // the dump: it is printed from the header, while the payload shown follows the length
        // argument 4.
        const uint8_t packet[] = {0x45, 0x00, 0x00, 0x20, 0x12, 0x34, 0x40, 0x00, 64,   17, 0xAB, 0xCD,
                                  10,   0,    0,    1,    10,   0,    0,    2,    0xDD, 1,  2,    3};
        FILE *out = tmpfile();
        amb_OS_set_stderr(out);
        amb_IP_dump(packet, 4);
        // The log goes to another stream before out is closed below, so no later message is
        // written to a closed file.
        amb_OS_set_stderr(fopen("/dev/null", "w"));
        QByteArray text(1024, '\0');
        // C demands a reposition between writing and reading on one stream. This one also flushes
        // what the dump wrote.
        rewind(out);
        text.resize(int(fread(text.data(), 1, size_t(text.size()), out)));
        fclose(out);
        QCOMPARE(QString::fromLatin1(text),
                 QString("-- IP Packet ---------------------\n"
                         "\tIHL 5 TOS 0 (0x0) Total Length 32\n"
                         "\tIdent 4660 Flags 0x2 Frag offset 0\n"
                         "\tTTL 64 Protocol 17 (UDP) Header Checksum 43981 (0xabcd)\n"
                         "\tSource IP Addr 0xa000001 (10.0.0.1) Dest IP Addr 0xa000002 (10.0.0.2)\n\n"
                         "\tIP packet payload:\n\t\t0000: dd 01 02 03 \n"));
    }

    void cleanupTestCase() { amb_clock_source = amb_clock_monotonic_ns; }
};

QTEST_GUILESS_MAIN(TestDaskelTrafficCounters)
#include "tst_daskel_traffic_counters.moc"
