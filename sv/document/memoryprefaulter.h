#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Faults in the pages of [start, start + length), which no other thread uses or unmaps
// meanwhile, so that the thread that uses them next finds them in place: populated as
// if written to, their contents left as they are, and a byte of each read, since a
// virtual machine may map a page for the program only on the program's own first
// access. False, with nothing read, where the system cannot populate memory.
bool faultIn(void *start, std::size_t length);

// Fresh memory prepared on a thread of its own for the thread that creates it, which
// is about to take much of it (reading a large project): on a virtual machine a page's
// first touch costs about as much as reading a record from a project file. The
// creating thread sets aside `heapBytes` of heap (at most maxHeapBytes); the prefaulter's
// thread faults it in and hands it back to the heap piece by piece, where the creating
// thread's next allocations find it. It keeps at most `lead` bytes ahead of what
// `heapTaken` says the creating thread has taken, so that memory is not held for a
// file that turns out to need little. Besides, it calls `prepare` every round for other
// memory (a pool adding a slab ahead of need). With less than a piece of heap to set
// aside (120 KiB) it does nothing.
class MemoryPrefaulter
{
public:
    static constexpr std::size_t maxHeapBytes = std::size_t(64) << 20;
    static constexpr std::size_t lead = std::size_t(4) << 20;

    // `heapTaken` and `prepare` are called on the prefaulter's thread.
    MemoryPrefaulter(std::size_t heapBytes, std::function<std::size_t()> heapTaken,
                     std::function<void()> prepare = {});
    // Stops the thread, waits for it and hands back what it had not handed back yet.
    ~MemoryPrefaulter();
    MemoryPrefaulter(const MemoryPrefaulter &) = delete;
    MemoryPrefaulter &operator=(const MemoryPrefaulter &) = delete;

private:
    void run();
    bool stopping();
    // Waits a round; false when stopped.
    bool nextRound();

    const std::function<std::size_t()> m_heapTaken;
    const std::function<void()> m_prepare;
    // Set aside from the heap, in the order taken; null once handed back. The last one
    // is kept to the end: below it, what was faulted in and handed back cannot be
    // trimmed from the heap before it is used. Only pieces held are ever read.
    std::vector<void *> m_pieces;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
