#include "recordpool.h"

#include "memoryprefaulter.h"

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

std::size_t RecordPool::recordsInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inUse;
}

// Room for a slab aligned to its size, so that a record finds its slab by its address;
// null when the system has none.
static char *mapSlab()
{
    constexpr std::size_t slabSize = RecordPool::slabSize;
    void *mapped = mmap(nullptr, 2 * slabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(mapped);
    char *aligned = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(start), slabSize));
    if (aligned > start)
        munmap(start, aligned - start);
    munmap(aligned + slabSize, start + slabSize - aligned);
    // A hint only: without huge pages the slab is faulted in as any memory is.
    madvise(aligned, slabSize, MADV_HUGEPAGE);
    return aligned;
}

RecordPool::Slab *RecordPool::newSlab(char *memory)
{
    if (!memory)
        throw std::bad_alloc();
    auto *slab = new (memory) Slab;
    slab->untouched = memory + m_firstRecord;
    ++m_slabs;
    return slab;
}

// Whether the records taken will soon need another slab: none has room, or only one,
// which has less than half its room left.
bool RecordPool::needsSlabSoon() const
{
    if (!m_withRoom)
        return m_slabs > 0;
    const char *end = reinterpret_cast<const char *>(m_withRoom) + slabSize;
    return !m_withRoom->next && !m_withRoom->given && std::size_t(end - m_withRoom->untouched) < slabSize / 2;
}

void RecordPool::prepareSlab()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!needsSlabSoon())
            return;
    }
    char *memory = mapSlab();
    if (!memory)
        return;
    // Where the system cannot, the first records taken fault it in.
    faultIn(memory, slabSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    addRoomLast(newSlab(memory));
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

// Behind the slabs with room now, so that they are filled first.
void RecordPool::addRoomLast(Slab *slab)
{
    if (!m_withRoom)
        return addRoom(slab);
    Slab *last = m_withRoom;
    while (last->next)
        last = last->next;
    slab->hasRoom = true;
    slab->previous = last;
    slab->next = nullptr;
    last->next = slab;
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
        addRoom(newSlab(mapSlab()));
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
    ++m_inUse;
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
    --m_inUse;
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
