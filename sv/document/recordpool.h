#pragma once

#include <cstddef>
#include <mutex>

// Storage for records that a project holds by the hundred thousand (measurements), in
// slabs of 2 MiB that the kernel may back with one huge page each. Taken one by one
// from the heap, their memory is faulted in 4 KiB at a time on first use, which on a
// virtual machine costs as much as reading the records from the file. A slab whose
// records have all come back is returned to the system while another has room.
// Records may be taken and given back from any thread.
class RecordPool
{
public:
    static constexpr std::size_t slabSize = std::size_t(2) << 20;

    RecordPool(std::size_t recordSize, std::size_t alignment);
    RecordPool(const RecordPool &) = delete;
    RecordPool &operator=(const RecordPool &) = delete;

    // Uninitialised room for one record; throws std::bad_alloc when the system has none.
    void *take();
    // A record taken from this pool, no longer in use.
    void give(void *record);

    // The slabs held now.
    int slabCount() const;
    // The records taken and not given back.
    std::size_t recordsInUse() const;

    // For a thread that helps another take many records: when the records taken have
    // used up most of the room, maps a slab ahead of need and faults it in, so that
    // the thread taking records does not wait for it. Never throws.
    void prepareSlab();

private:
    struct Slab;

    bool needsSlabSoon() const;
    Slab *newSlab(char *memory);
    void addRoom(Slab *slab);
    void addRoomLast(Slab *slab);
    void removeRoom(Slab *slab);

    const std::size_t m_recordSize;
    const std::size_t m_firstRecord;
    mutable std::mutex m_mutex;
    // The slabs that have room, most recently given room first.
    Slab *m_withRoom = nullptr;
    int m_slabs = 0;
    std::size_t m_inUse = 0;
};
