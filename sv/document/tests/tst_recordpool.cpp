#include "recordpool.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// The pool the measurement records live in.
class TestRecordPool : public QObject
{
    Q_OBJECT

private slots:
    void recordsAreDistinctAlignedAndWritable();
    void givenRecordsAreTakenAgainAndEmptySlabsReturned();
    void threadsTakeAndGiveAtOnce();
    void slabPreparedAheadIsFilledAfterTheOthers();
    void slabsPreparedWhileThreadsTakeAndGive();
};

static constexpr std::size_t recordSize = 104;

// Fills each record with its own number and checks none was overwritten.
static void fillAndCheck(const std::vector<void *> &records)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        std::memset(records[i], int(i % 251), recordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto *bytes = static_cast<const unsigned char *>(records[i]);
        QVERIFY(std::all_of(bytes, bytes + recordSize, [&](unsigned char b) { return b == i % 251; }));
    }
}

void TestRecordPool::recordsAreDistinctAlignedAndWritable()
{
    RecordPool pool(recordSize, 8);
    // Enough for several slabs.
    const std::size_t count = 3 * RecordPool::slabSize / recordSize;
    std::vector<void *> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(pool.take());
    QCOMPARE(pool.slabCount(), 4);

    for (void *record : records)
        QCOMPARE(reinterpret_cast<std::uintptr_t>(record) % 8, std::uintptr_t(0));
    std::vector<void *> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        QVERIFY(static_cast<char *>(sorted[i]) - static_cast<char *>(sorted[i - 1]) >= std::ptrdiff_t(recordSize));
    fillAndCheck(records);

    for (void *record : records)
        pool.give(record);
    pool.give(nullptr);
}

void TestRecordPool::givenRecordsAreTakenAgainAndEmptySlabsReturned()
{
    RecordPool pool(recordSize, 8);
    const std::size_t perSlab = RecordPool::slabSize / recordSize - 1;
    std::vector<void *> records;
    for (std::size_t i = 0; i < 3 * perSlab; ++i)
        records.push_back(pool.take());
    const int slabs = pool.slabCount();
    QVERIFY(slabs >= 3);

    // A record given back is the next one taken: no new memory.
    void *middle = records[perSlab / 2];
    pool.give(middle);
    QCOMPARE(pool.take(), middle);
    QCOMPARE(pool.slabCount(), slabs);

    // Given back in any order, every slab but one goes back to the system.
    std::reverse(records.begin() + perSlab, records.end());
    for (void *record : records)
        pool.give(record);
    QCOMPARE(pool.slabCount(), 1);

    // The slab kept serves again.
    records.clear();
    for (std::size_t i = 0; i < perSlab; ++i)
        records.push_back(pool.take());
    QCOMPARE(pool.slabCount(), 1);
    fillAndCheck(records);
    for (void *record : records)
        pool.give(record);
}

// Records are made in the worker thread and given back in the window's thread.
void TestRecordPool::threadsTakeAndGiveAtOnce()
{
    RecordPool pool(recordSize, 8);
    constexpr int perThread = 60000;
    std::vector<void *> taken[4];
    auto work = [&](int thread) {
        std::vector<void *> &mine = taken[thread];
        for (int i = 0; i < perThread; ++i) {
            mine.push_back(pool.take());
            std::memset(mine.back(), thread, recordSize);
            // Some go back at once, from the thread that took them.
            if (i % 3 == 0) {
                pool.give(mine.back());
                mine.pop_back();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back(work, thread);
    for (std::thread &thread : threads)
        thread.join();

    std::vector<void *> all;
    for (int thread = 0; thread < 4; ++thread) {
        for (void *record : taken[thread]) {
            const auto *bytes = static_cast<const unsigned char *>(record);
            QVERIFY(std::all_of(bytes, bytes + recordSize, [&](unsigned char b) { return b == thread; }));
            all.push_back(record);
        }
    }
    std::sort(all.begin(), all.end());
    QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());

    // Given back from threads other than the ones that took them.
    threads.clear();
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&, thread] {
            for (void *record : taken[(thread + 1) % 4])
                pool.give(record);
        });
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(pool.slabCount(), 1);
}

static std::uintptr_t slabOf(const void *record)
{
    return reinterpret_cast<std::uintptr_t>(record) & ~(RecordPool::slabSize - 1);
}

void TestRecordPool::slabPreparedAheadIsFilledAfterTheOthers()
{
    RecordPool pool(recordSize, 8);
    // Nothing taken yet, nothing needed.
    pool.prepareSlab();
    QCOMPARE(pool.slabCount(), 0);

    const std::size_t perSlab = RecordPool::slabSize / recordSize - 1;
    std::vector<void *> records{pool.take()};
    // Most of the slab still free.
    pool.prepareSlab();
    QCOMPARE(pool.slabCount(), 1);

    while (records.size() < perSlab * 3 / 4)
        records.push_back(pool.take());
    pool.prepareSlab();
    QCOMPARE(pool.slabCount(), 2);
    // One slab ahead is enough.
    pool.prepareSlab();
    QCOMPARE(pool.slabCount(), 2);

    // The first slab is filled up before the prepared one serves, and no other is mapped.
    while (records.size() < perSlab * 3 / 2)
        records.push_back(pool.take());
    QCOMPARE(pool.slabCount(), 2);
    const auto firstOther = std::find_if(records.begin(), records.end(),
                                         [&](void *record) { return slabOf(record) != slabOf(records.front()); });
    QVERIFY(firstOther - records.begin() >= std::ptrdiff_t(perSlab));
    QVERIFY(std::all_of(firstOther, records.end(), [&](void *record) { return slabOf(record) == slabOf(*firstOther); }));
    fillAndCheck(records);

    for (void *record : records)
        pool.give(record);
    QCOMPARE(pool.slabCount(), 1);
}

// A helper prepares slabs while the worker and the window's thread take and give.
void TestRecordPool::slabsPreparedWhileThreadsTakeAndGive()
{
    RecordPool pool(recordSize, 8);
    std::atomic<bool> done{false};
    std::thread helper([&] {
        while (!done)
            pool.prepareSlab();
    });
    constexpr int perThread = 80000;
    std::vector<void *> taken[2];
    auto work = [&](int thread) {
        for (int i = 0; i < perThread; ++i) {
            taken[thread].push_back(pool.take());
            std::memset(taken[thread].back(), thread + 1, recordSize);
            if (i % 4 == 0) {
                pool.give(taken[thread].back());
                taken[thread].pop_back();
            }
        }
    };
    std::thread worker(work, 0);
    work(1);
    worker.join();
    done = true;
    helper.join();

    std::vector<void *> all;
    for (int thread = 0; thread < 2; ++thread) {
        for (void *record : taken[thread]) {
            const auto *bytes = static_cast<const unsigned char *>(record);
            QVERIFY(std::all_of(bytes, bytes + recordSize, [&](unsigned char b) { return b == thread + 1; }));
            all.push_back(record);
        }
    }
    std::sort(all.begin(), all.end());
    QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());
    for (void *record : all)
        pool.give(record);
    QCOMPARE(pool.slabCount(), 1);
}

QTEST_GUILESS_MAIN(TestRecordPool)
#include "tst_recordpool.moc"
