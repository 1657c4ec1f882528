/*
 * Keeps registered endpoints in a fixed array where the index of an entry in use is its id. Two
 * kinds of list run through the next field: a chain per bucket for entries in use and a free list
 * for the others, both ended by 0. repos_init must run first to build the free list. Adding and
 * finding set the expiry from amb_now, so that clock must be current, and repos_sweep_expired
 * gives outdated entries back.
 */
#include "repos_table.h"

#include "platform.h"
#include "timers.h"

#include <cstring>

repos_entry repos_table[REPOS_TABLE_SIZE];
uint32_t repos_in_use;
uint64_t repos_expiry_us = REPOS_EXPIRY_US;

namespace {

uint16_t buckets[REPOS_BUCKETS];
uint16_t free_head;

bool matches_any_address(const repos_entry &e, const ba_addr &addr)
{
    for (uint32_t i = 0; i < e.private_count && i < REPOS_MAX_PRIVATE; ++i)
        if (ba_equal(e.privates[i], addr))
            return true;
    return ba_equal(e.pub, addr);
}

uint32_t entry_key(const repos_entry &e)
{
    return ba_key(e.private_count > 0 ? e.privates[0] : ba_addr{});
}

// Takes entry id out of its bucket chain; false when no chain holds it.
bool unlink(uint16_t id, uint32_t key)
{
    // link points at the slot that holds the current id, so the bucket head needs no special case.
    // In a chain 7, 4, 2, removing 4 writes 2 into the next of entry 7.
    for (uint16_t *link = &buckets[key]; *link != 0; link = &repos_table[*link].next) {
        if (*link == id) {
            *link = repos_table[id].next;
            return true;
        }
    }
    return false;
}

void release(uint16_t id)
{
    repos_entry &e = repos_table[id];
    // Done before privates are cleared and next is reused, since the key and the chain depend on
    // them. If the computed bucket lacks the id, the buckets are tried one by one.
    if (!unlink(id, entry_key(e))) {
        for (uint32_t key = 0; key < REPOS_BUCKETS && !unlink(id, key); ++key) {
        }
    }
    repos_in_use -= 1;
    memset(&e.pub, 0, sizeof e.pub);
    memset(e.privates, 0, sizeof e.privates);
    e.private_count = 0;
    e.id = 0;
    e.expiry = 0;
    e.next = free_head;
    free_head = id;
}

} // namespace

void repos_init()
{
    memset(repos_table, 0, sizeof repos_table);
    memset(buckets, 0, sizeof buckets);
    for (uint16_t i = 1; i < REPOS_TABLE_SIZE; ++i)
        repos_table[i].next = i + 1 < REPOS_TABLE_SIZE ? uint16_t(i + 1) : 0;
    free_head = 1;
    repos_in_use = 0;
}

bool repos_id_in_use(uint32_t id)
{
    // Entry 0 also has an id equal to its index, hence the separate test.
    return id > 0 && id < uint32_t(REPOS_TABLE_SIZE) && repos_table[id].id == id;
}

uint32_t repos_add_entry(const char *name, uint32_t type, uint32_t count, const ba_addr *privates,
                         const ba_addr &pub)
{
    if (count > REPOS_MAX_PRIVATE)
        return 0;
    uint32_t key = ba_key(count > 0 ? privates[0] : ba_addr{});
    // A refresh is looked for in this bucket alone, so an endpoint whose first private address now
    // gives another key gets a second entry with a new id.
    for (uint16_t id = buckets[key]; id != 0; id = repos_table[id].next) {
        repos_entry &e = repos_table[id];
        if (ba_equal(e.pub, pub) && strcmp(e.name, name) == 0) {
            e.type = type;
            e.private_count = count;
            memset(e.privates, 0, sizeof e.privates);
            memcpy(e.privates, privates, count * sizeof *privates);
            e.expiry = amb_now + repos_expiry_us;
            amb_OS_log_error("Repository entry exists for %s at index %d.\n", e.name, int(id));
            return id;
        }
    }
    if (free_head == 0)
        return 0;
    uint16_t id = free_head;
    repos_entry &e = repos_table[id];
    // Read before the memset below wipes next.
    free_head = e.next;
    repos_in_use += 1;
    memset(&e, 0, sizeof e);
    memcpy(e.name, name, strnlen(name, REPOS_NAME_LEN - 1));
    e.type = type;
    e.private_count = count;
    memcpy(e.privates, privates, count * sizeof *privates);
    e.pub = pub;
    e.expiry = amb_now + repos_expiry_us;
    e.next = buckets[key];
    buckets[key] = id;
    e.id = id;
    amb_OS_log_error("Repository entry added for %s: at index %d.\n", e.name, int(id));
    return id;
}

uint32_t repos_find_entry(const char *name, const ba_addr &addr)
{
    uint32_t found = 0;
    for (uint16_t id = buckets[ba_key(addr)]; id != 0 && found == 0; id = repos_table[id].next)
        if (strcmp(repos_table[id].name, name) == 0 && matches_any_address(repos_table[id], addr))
            found = id;
    // The entry may hold addr as a later private address or as its public one and so sit in
    // another bucket; the whole table is searched then.
    for (uint32_t id = 1; id < uint32_t(REPOS_TABLE_SIZE) && found == 0; ++id)
        if (repos_id_in_use(id) && strcmp(repos_table[id].name, name) == 0
            && matches_any_address(repos_table[id], addr))
            found = id;
    if (found != 0)
        repos_table[found].expiry = amb_now + repos_expiry_us;
    return found;
}

uint32_t repos_remove_entry(const char *name, const ba_addr &key_addr, const ba_addr &pub)
{
    amb_OS_log_error("Removing entry with id %s\n", name);
    for (uint16_t id = buckets[ba_key(key_addr)]; id != 0; id = repos_table[id].next) {
        if (strcmp(repos_table[id].name, name) == 0 && ba_equal(repos_table[id].pub, pub)) {
            release(id);
            return id;
        }
    }
    return 0;
}

void repos_fill_endpt_record(uint32_t id, uint8_t *record)
{
    memset(record, 0, ENDPT_RECORD_LEN);
    if (!repos_id_in_use(id))
        return;
    const repos_entry &e = repos_table[id];
    memcpy(record, e.name, strnlen(e.name, REPOS_NAME_LEN - 1));
    amb_put32(record + ENDPT_REC_ID, e.id);
    amb_put32(record + ENDPT_REC_TYPE, e.type);
    amb_put32(record + ENDPT_REC_COUNT, e.private_count);
    // The eighth private record starts at 140 + 7 * 24 = 308 and ends at 332, where the public one
    // begins.
    for (uint32_t i = 0; i < e.private_count && i < REPOS_MAX_PRIVATE; ++i)
        put_endpt_addr(record + ENDPT_REC_PRIVATE + int(i) * ENDPT_ADDR_LEN, e.privates[i]);
    put_endpt_addr(record + ENDPT_REC_PUBLIC, e.pub);
}

int repos_list(int32_t start, int32_t end, uint32_t *ids, int max)
{
    int count = 0;
    int32_t ordinal = 0;
    for (uint32_t id = 1; id < uint32_t(REPOS_TABLE_SIZE) && count < max; ++id) {
        if (!repos_id_in_use(id))
            continue;
        // Ordinals count the entries in use: with ids 2, 5 and 9 taken, start 1 and end 2 give 5
        // and 9.
        if (ordinal >= start && ordinal <= end)
            ids[count++] = id;
        ++ordinal;
    }
    return count;
}

void repos_sweep_expired(uint64_t now)
{
    if (repos_in_use == 0)
        return;
    // Walking the array rather than the chains lets release relink entries during the loop. With
    // the default lifetime of 120 s and renewals 45 s apart, one lost renewal does not expire an
    // entry.
    for (uint16_t id = 1; id < REPOS_TABLE_SIZE; ++id) {
        if (repos_id_in_use(id) && repos_table[id].expiry <= now) {
            amb_OS_log_error("Repository entry for %s at index %d expired.\n", repos_table[id].name, int(id));
            release(id);
        }
    }
}
