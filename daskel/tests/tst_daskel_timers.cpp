// The timer pool and the agent clock, driven by a clock the test sets.
#include "platform.h"
#include "timers.h"

#include <QtTest>

#include <unistd.h>
#include <vector>

namespace {
// Nanoseconds, while timers count microseconds, so the tests step it by µs * 1000.
uint64_t fake_ns;
uint64_t fake_clock()
{
    return fake_ns;
}

struct Active
{
    uint64_t remaining;
    uint32_t key;
    int type;
    bool operator==(const Active &o) const { return remaining == o.remaining && key == o.key && type == o.type; }
};

std::vector<Active> active()
{
    std::vector<Active> list;
    // Index 0 ends the list. The size check lets a link that runs in a circle end the walk one
    // entry past the pool size, so a damaged list shows as a wrong result and not as a hang.
    for (uint8_t n = amb_timer_active_head; n != 0 && list.size() <= AMB_TIMER_COUNT; n = amb_timers[n].next)
        list.push_back({amb_timers[n].remaining, amb_timers[n].key, amb_timers[n].type});
    return list;
}

char *toString(const Active &a)
{
    return QTest::toString(QString("{%1 us, key %2, type %3}").arg(a.remaining).arg(a.key).arg(a.type));
}

int free_count()
{
    int count = 0;
    for (uint8_t n = amb_timer_free_head; n != 0 && count <= AMB_TIMER_COUNT; n = amb_timers[n].next)
        ++count;
    return count;
}
} // namespace

class TestDaskelTimers : public QObject
{
    Q_OBJECT

    QTemporaryFile log;

private slots:
    void initTestCase()
    {
        amb_clock_source = fake_clock;
        QVERIFY(log.open());
        // The stream gets a duplicate descriptor, so it and the QTemporaryFile each own one and
        // closing either leaves the other open.
        amb_OS_set_stderr(fdopen(dup(log.handle()), "w"));
    }

    void init()
    {
        fake_ns = 1000000000;
        amb_now = 0;
        amb_clock_offset = 0;
        // The pool is emptied before the clock update: amb_now jumps from 0 to 1000000 µs there,
        // and a timer left from the test before would be advanced by that jump.
        amb_timer_init();
        amb_clock_update();
    }

    void sameKeyAndTypeReplaces()
    {
        QCOMPARE(amb_timer_add(7, 500, AMB_TIMER_SOURCE_TICK), 0);
        // Key and type together identify a timer. The 300 takes the place of the 500, while the
        // other type with the same key gets an entry of its own, so 2 of the 100 are used and 98
        // stay free.
        QCOMPARE(amb_timer_add(7, 300, AMB_TIMER_SOURCE_TICK), 0);
        QCOMPARE(amb_timer_add(7, 900, AMB_TIMER_MDI_ROLLUP), 0);
        QCOMPARE(active(), (std::vector<Active>{{300, 7, 1}, {900, 7, 3}}));
        QCOMPARE(free_count(), 98);
    }

    void equalTimesKeepTheirOrder()
    {
        amb_timer_add(1, 100, AMB_TIMER_SOURCE_TICK);
        amb_timer_add(2, 50, AMB_TIMER_SOURCE_TICK);
        // Key 3 ties with key 1 at 100 µs and must go behind it: timers due at the same time run
        // in the order they were armed.
        amb_timer_add(3, 100, AMB_TIMER_SOURCE_TICK);
        amb_timer_add(4, 10, AMB_TIMER_SOURCE_TICK);
        QCOMPARE(active(), (std::vector<Active>{{10, 4, 1}, {50, 2, 1}, {100, 1, 1}, {100, 3, 1}}));
    }

    void removeAndPop()
    {
        amb_timer_add(1, 100, AMB_TIMER_SOURCE_TICK);
        amb_timer_add(2, 200, AMB_TIMER_FLOW_CONNECT);
        amb_timer_remove(2, AMB_TIMER_SOURCE_TICK); // no such timer: nothing happens
        QCOMPARE(int(active().size()), 2);
        amb_timer_remove(2, AMB_TIMER_FLOW_CONNECT);
        QCOMPARE(active(), (std::vector<Active>{{100, 1, 1}}));
        // A pop gives the entry back to the free list and returns 0; on an empty active list it
        // returns -1 and changes nothing.
        QCOMPARE(amb_timer_pop(), 0);
        QCOMPARE(amb_timer_pop(), -1);
        QCOMPARE(free_count(), AMB_TIMER_COUNT);
    }

    void clockUpdateAdvancesTimers()
    {
        amb_timer_add(1, 1500, AMB_TIMER_SOURCE_TICK);
        amb_timer_add(2, 2500, AMB_TIMER_SOURCE_TICK);
        // 2000 µs pass: the timer of 2500 keeps 500, and the one of 1500 stops at 0, as an
        // unsigned value below zero would wrap to a huge wait.
        fake_ns += 2000 * 1000;
        amb_clock_update();
        QCOMPARE(active(), (std::vector<Active>{{0, 1, 1}, {500, 2, 1}}));
        QCOMPARE(amb_now, fake_ns / 1000);
        // A clock that goes back lengthens every timer by the difference.
        fake_ns -= 700 * 1000;
        amb_clock_update();
        QCOMPARE(active(), (std::vector<Active>{{700, 1, 1}, {1200, 2, 1}}));
    }

    void longTimersAreKept()
    {
        // The value does not fit in 32 bits either, so a narrower field or sum anywhere on the way
        // would show in the result.
        const uint64_t long_us = 200000000000ull; // beyond 2^27 µs
        amb_timer_add(4, long_us, AMB_TIMER_CONNECT_TIMEOUT);
        fake_ns += 1000 * 1000;
        amb_clock_update();
        QCOMPARE(active().front().remaining, long_us - 1000);
    }

    void fullPoolRefusesAndStaysWhole()
    {
        // The times fall from 999 to 900 as the keys rise, so each new timer goes in at the head.
        for (uint32_t k = 1; k <= AMB_TIMER_COUNT; ++k)
            QCOMPARE(amb_timer_add(k, 1000 - k, AMB_TIMER_SOURCE_TICK), 0);
        QCOMPARE(free_count(), 0);
        QCOMPARE(amb_timer_add(500, 5, AMB_TIMER_MDI_ROLLUP), -1);
        // The test keeps no handle to the log stream, so all output streams are flushed before the
        // file is read by name.
        fflush(nullptr);
        QFile written(log.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(
            "amb_timer_add: ERROR: all 100 timers are in use; timer type 3 for key 500 not armed"));
        // Re-arming one that is already active still works: it replaces itself.
        QCOMPARE(amb_timer_add(50, 1, AMB_TIMER_SOURCE_TICK), 0);
        std::vector<Active> list = active();
        QCOMPARE(int(list.size()), AMB_TIMER_COUNT);
        QCOMPARE(list.front(), (Active{1, 50, 1}));
        for (size_t i = 1; i < list.size(); ++i)
            QVERIFY(list[i - 1].remaining <= list[i].remaining);
        // Emptying the full pool shows that the refused add and the replacement neither lost an
        // entry nor linked one twice.
        for (int i = 0; i < AMB_TIMER_COUNT; ++i)
            QCOMPARE(amb_timer_pop(), 0);
        QCOMPARE(free_count(), AMB_TIMER_COUNT);
        QCOMPARE(amb_timer_add(9, 9, AMB_TIMER_SOURCE_TICK), 0);
    }

    void loopRefreshAndReceiveRefresh()
    {
        amb_timer_add(1, 5000, AMB_TIMER_SOURCE_TICK);
        amb_refresh_source = 1;
        // These first 1000 µs are not taken off later: the next refresh counts from the clock set
        // here, so 5000 becomes 4000 after 2000 µs in all.
        fake_ns += 1000 * 1000;
        amb_clock_loop_refresh(); // after the receive path: the clock only, timers untouched
        QCOMPARE(active().front().remaining, 5000u);
        QCOMPARE(int(amb_refresh_source), 2);
        fake_ns += 1000 * 1000;
        amb_clock_loop_refresh();
        QCOMPARE(active().front().remaining, 4000u);

        amb_prev_sig_stamp = 0;
        amb_clock_rx_refresh(777); // the loop refreshed last: clock only
        QCOMPARE(int(amb_refresh_source), 1);
        amb_clock_rx_refresh(777); // first stamp is taken
        QCOMPARE(amb_prev_sig_stamp, 777u);
        fake_ns += 1000 * 1000;
        amb_clock_rx_refresh(777); // same stamp: nothing moves
        QCOMPARE(active().front().remaining, 4000u);
        amb_clock_rx_refresh(778); // new stamp: a full update
        QCOMPARE(active().front().remaining, 3000u);
    }

    void realClockNeverDecreases()
    {
        amb_clock_source = amb_clock_monotonic_ns;
        uint64_t last = amb_clock(0);
        for (int i = 0; i < 10000; ++i) {
            uint64_t t = amb_clock(0);
            QVERIFY(t >= last);
            last = t;
        }
        // Argument 0 gives nanoseconds and 1 gives microseconds. The division brings both to one
        // unit and the 1 leaves room for rounding.
        QVERIFY(amb_clock(1) <= amb_clock(0) / 1000 + 1);
        amb_clock_source = fake_clock;
    }
};

QTEST_GUILESS_MAIN(TestDaskelTimers)
#include "tst_daskel_timers.moc"
