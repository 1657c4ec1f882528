#include "memoryprefaulter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

// Older headers lack it; kernels before 5.14 refuse it.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Just below the smallest size the C library maps on its own (128 KiB), so that every
// piece comes from the heap. Taking one writes to the first page of the next, which
// the taking thread thus faults in itself: large pieces keep that rare.
static constexpr std::size_t pieceSize = std::size_t(120) << 10;

bool faultIn(void *start, std::size_t length)
{
    if (length == 0)
        return true;
    const std::uintptr_t page = sysconf(_SC_PAGESIZE);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + length;
    // A read before the populate would have mapped the shared zero page instead.
    if (madvise(reinterpret_cast<void *>(first), (end - first + page - 1) / page * page, MADV_POPULATE_WRITE) != 0)
        return false;
    // Only bytes of the range are read: the rest of its first page may be another's.
    const auto *bytes = static_cast<const volatile char *>(start);
    bytes[0];
    for (std::uintptr_t at = first + page; at < end; at += page)
        bytes[at - reinterpret_cast<std::uintptr_t>(start)];
    return true;
}

MemoryPrefaulter::MemoryPrefaulter(std::size_t heapBytes, std::function<std::size_t()> heapTaken,
                                   std::function<void()> prepare)
    : m_heapTaken(std::move(heapTaken)), m_prepare(std::move(prepare))
{
    // Taken before the thread starts: the heap grows while nothing is being populated.
    const std::size_t count = std::min(heapBytes, maxHeapBytes) / pieceSize;
    m_pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        void *piece = std::malloc(pieceSize);
        if (!piece)
            break;
        m_pieces.push_back(piece);
    }
    // A small project takes too little fresh memory to be worth a thread.
    if (m_pieces.empty())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // Without a thread to prepare it, the memory set aside would only be in the way.
        for (void *piece : m_pieces)
            std::free(piece);
        m_pieces.clear();
    }
}

MemoryPrefaulter::~MemoryPrefaulter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    for (void *piece : m_pieces)
        std::free(piece);
}

bool MemoryPrefaulter::stopping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

bool MemoryPrefaulter::nextRound()
{
    // A pool's slab of records, or the lead, lasts a large project's reading tens of
    // milliseconds.
    constexpr std::chrono::milliseconds interval(1);
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, interval, [this] { return m_stopping; });
}

void MemoryPrefaulter::run()
{
    std::size_t next = 0;
    do {
        const std::size_t wanted = m_heapTaken() + lead;
        for (; next < m_pieces.size() && next * pieceSize < wanted && !stopping(); ++next) {
            if (!faultIn(m_pieces[next], pieceSize)) {
                // Where nothing can be populated, nothing needs keeping either.
                for (; next < m_pieces.size(); ++next) {
                    std::free(m_pieces[next]);
                    m_pieces[next] = nullptr;
                }
                break;
            }
            if (next + 1 < m_pieces.size()) {
                std::free(m_pieces[next]);
                m_pieces[next] = nullptr;
            }
        }
        if (m_prepare)
            m_prepare();
    } while (nextRound());
}
