#include "memoryprefaulter.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// Memory faulted in ahead of the thread that is about to use it.
class TestMemoryPrefaulter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faultInKeepsContentsAndSparesTheNextWriter_data();
    void faultInKeepsContentsAndSparesTheNextWriter();
    void heapSetAsideServesTheCreatorFaultedIn();
    void faultsInNoFurtherAheadThanTheLead();
    void memoryTakenMeanwhileIsLeftAlone();
    void stopsAtOnceWhateverItHoldsStill();
};

static const long pageSize = sysconf(_SC_PAGESIZE);

// The minor page faults this thread has taken so far.
static long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

void TestMemoryPrefaulter::initTestCase()
{
    void *probe = mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(probe != MAP_FAILED);
    const bool populates = faultIn(probe, pageSize);
    munmap(probe, pageSize);
    if (!populates)
        QSKIP("this kernel cannot populate memory (MADV_POPULATE_WRITE)");
}

void TestMemoryPrefaulter::faultInKeepsContentsAndSparesTheNextWriter_data()
{
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    const int pages = 64;
    QTest::newRow("fresh, whole pages") << false << 0 << pages * int(pageSize);
    QTest::newRow("fresh, from the middle of a page to the middle of another") << false << 100 << 40 * int(pageSize);
    QTest::newRow("in use, whole pages") << true << 0 << pages * int(pageSize);
    QTest::newRow("in use, part of a page") << true << 5 * int(pageSize) + 17 << 300;
    QTest::newRow("in use, across pages at odd places") << true << 3 * int(pageSize) - 1 << 20 * int(pageSize) + 3;
}

// Contents stay as they were, inside the range and beside it on its pages, and writing
// the range afterwards takes no fault: the pages are in place and writable (a read
// alone would have mapped the shared zero page, and the write would fault).
void TestMemoryPrefaulter::faultInKeepsContentsAndSparesTheNextWriter()
{
    QFETCH(bool, written);
    QFETCH(int, offset);
    QFETCH(int, length);
    const std::size_t size = 64 * pageSize;
    auto *region = static_cast<unsigned char *>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    QVERIFY(region != MAP_FAILED);
    madvise(region, size, MADV_NOHUGEPAGE);
    std::vector<unsigned char> expected(size, 0);
    if (written) {
        for (std::size_t i = 0; i < size; ++i)
            expected[i] = static_cast<unsigned char>(i * 7 + i / 4096);
        std::memcpy(region, expected.data(), size);
    }

    QVERIFY(faultIn(region + offset, length));
    // Written before anything else looks at the pages; with what they hold already.
    const long before = threadFaults();
    for (int at = offset; at < offset + length; at += 97)
        region[at] = expected[at];
    QCOMPARE(threadFaults() - before, 0L);
    QVERIFY(std::memcmp(region, expected.data(), size) == 0);
    munmap(region, size);
}

// Waits until the prefaulter's thread has been round `rounds` times; past the pieces
// set aside (one round for all the lead lets it do) it goes round once a millisecond.
static void waitForRounds(const std::atomic<int> &done, int rounds)
{
    while (done < rounds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Writes `bytes` in records of the size a project's are and returns the page faults
// this thread took meanwhile.
static long faultsWriting(std::size_t bytes, std::vector<void *> *records)
{
    constexpr std::size_t recordBytes = 120;
    const long before = threadFaults();
    for (std::size_t i = 0; i < bytes / recordBytes; ++i) {
        records->push_back(std::malloc(recordBytes));
        std::memset(records->back(), 1, recordBytes);
    }
    return threadFaults() - before;
}

// The creating thread's allocations right after are served from the heap set aside,
// already faulted in.
void TestMemoryPrefaulter::heapSetAsideServesTheCreatorFaultedIn()
{
    std::atomic<int> rounds{0};
    std::atomic<bool> elsewhere{true};
    const std::thread::id creator = std::this_thread::get_id();
    std::vector<void *> records;
    long faults = 0;
    {
        MemoryPrefaulter prefaulter(
            std::size_t(16) << 20, [] { return std::size_t(1) << 30; },
            [&] {
                ++rounds;
                if (std::this_thread::get_id() == creator)
                    elsewhere = false;
            });
        waitForRounds(rounds, 2);
        QVERIFY(elsewhere);
        faults = faultsWriting(std::size_t(12) << 20, &records);
    }
    for (void *record : records)
        std::free(record);
    // Without it every page would be a fault: 3,072 of them.
    QVERIFY2(faults < 300, qPrintable(QString::number(faults)));
}

// While the creating thread takes nothing, only the lead is faulted in; as it takes
// more, the rest follows.
void TestMemoryPrefaulter::faultsInNoFurtherAheadThanTheLead()
{
    std::atomic<int> rounds{0};
    std::atomic<std::size_t> taken{0};
    std::vector<void *> records;
    long beyondLead = 0;
    long followed = 0;
    {
        MemoryPrefaulter prefaulter(
            std::size_t(32) << 20, [&] { return taken.load(); }, [&] { ++rounds; });
        waitForRounds(rounds, 20);
        // 4 MiB faulted in, the next 4 MiB not.
        beyondLead = faultsWriting(MemoryPrefaulter::lead * 2, &records);
        taken = std::size_t(24) << 20;
        waitForRounds(rounds, rounds + 2);
        followed = faultsWriting(std::size_t(12) << 20, &records);
    }
    for (void *record : records)
        std::free(record);
    // 1,024 pages beyond the lead; 3,072 pages followed.
    QVERIFY2(beyondLead > 600, qPrintable(QString::number(beyondLead)));
    QVERIFY2(followed < 300, qPrintable(QString::number(followed)));
}

// Memory the creating thread takes and writes while the prefaulter works is never
// changed, nor freed under it.
void TestMemoryPrefaulter::memoryTakenMeanwhileIsLeftAlone()
{
    constexpr int blocks = 40000;
    std::vector<unsigned char *> taken;
    {
        MemoryPrefaulter prefaulter(std::size_t(32) << 20, [] { return std::size_t(1) << 30; });
        for (int i = 0; i < blocks; ++i) {
            const std::size_t size = 16 + i % 700;
            taken.push_back(static_cast<unsigned char *>(std::malloc(size)));
            std::memset(taken.back(), i % 251, size);
        }
    }
    for (int i = 0; i < blocks; ++i) {
        const std::size_t size = 16 + i % 700;
        QVERIFY(std::all_of(taken[i], taken[i] + size, [&](unsigned char b) { return b == i % 251; }));
        std::free(taken[i]);
    }
}

// Ended at once, before its thread has done anything or while it works, it hands back
// all it set aside: the heap stays whole (a double free or a leak aborts or grows it).
void TestMemoryPrefaulter::stopsAtOnceWhateverItHoldsStill()
{
    const std::size_t inUse = mallinfo2().uordblks;
    for (int i = 0; i < 50; ++i) {
        MemoryPrefaulter prefaulter(MemoryPrefaulter::maxHeapBytes * 2, [] { return std::size_t(1) << 30; });
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * i));
    }
    // Too little to set aside: nothing done.
    std::atomic<bool> prepared{false};
    { MemoryPrefaulter prefaulter(1000, [] { return std::size_t(0); }, [&] { prepared = true; }); }
    QVERIFY(!prepared);
    const std::size_t inUseAfter = mallinfo2().uordblks;
    QVERIFY2(inUseAfter < inUse + 65536, qPrintable(QStringLiteral("%1 bytes more in use").arg(inUseAfter - inUse)));
}

QTEST_GUILESS_MAIN(TestMemoryPrefaulter)
#include "tst_memoryprefaulter.moc"
