#include "recordpool.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

// Heads each slab; the records follow it.
struct RecordPool::Slab
{
    Slab *previous = nullptr;
    Slab *next = nullptr;
    bool hasRoom = false;
    // Records given back, linked through their first bytes.
    void *given = nullptr;
    // Where the records never taken begin.
    char *untouched = nullptr;
    int inUse = 0;
};

static std::size_t roundUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

RecordPool::RecordPool(std::size_t recordSize, std::size_t alignment)
    : m_recordSize(roundUp(recordSize < sizeof(void *) ? sizeof(void *) : recordSize, alignment)),
      m_firstRecord(roundUp(sizeof(Slab), alignment))
{
}

int RecordPool::slabCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slabs;
}

// A slab aligned to its size, so that a record finds its slab by its address.
RecordPool::Slab *RecordPool::newSlab()
{
    void *mapped = mmap(nullptr, 2 * slabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *start = static_cast<char *>(mapped);
    char *aligned = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(start), slabSize));
    if (aligned > start)
        munmap(start, aligned - start);
    munmap(aligned + slabSize, start + slabSize - aligned);
    // A hint only: without huge pages the slab is faulted in as any memory is.
    madvise(aligned, slabSize, MADV_HUGEPAGE);

    auto *slab = new (aligned) Slab;
    slab->untouched = aligned + m_firstRecord;
    ++m_slabs;
    return slab;
}

void RecordPool::addRoom(Slab *slab)
{
    slab->hasRoom = true;
    slab->previous = nullptr;
    slab->next = m_withRoom;
    if (m_withRoom)
        m_withRoom->previous = slab;
    m_withRoom = slab;
}

void RecordPool::removeRoom(Slab *slab)
{
    slab->hasRoom = false;
    if (slab->previous)
        slab->previous->next = slab->next;
    else
        m_withRoom = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
}

void *RecordPool::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_withRoom)
        addRoom(newSlab());
    Slab *slab = m_withRoom;
    void *record;
    if (slab->given) {
        record = slab->given;
        slab->given = *static_cast<void **>(record);
    } else {
        record = slab->untouched;
        slab->untouched += m_recordSize;
    }
    ++slab->inUse;
    const char *end = reinterpret_cast<char *>(slab) + slabSize;
    if (!slab->given && slab->untouched + m_recordSize > end)
        removeRoom(slab);
    return record;
}

void RecordPool::give(void *record)
{
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *slab = reinterpret_cast<Slab *>(reinterpret_cast<std::uintptr_t>(record) & ~(slabSize - 1));
    *static_cast<void **>(record) = slab->given;
    slab->given = record;
    --slab->inUse;
    if (!slab->hasRoom)
        addRoom(slab);
    // An empty slab goes back to the system, unless it is the only one with room.
    if (slab->inUse == 0 && (slab->previous || slab->next)) {
        removeRoom(slab);
        slab->~Slab();
        munmap(slab, slabSize);
        --m_slabs;
    }
}
