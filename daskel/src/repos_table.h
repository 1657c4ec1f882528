// The reservation & relay server's table of registered endpoints: 999 entries in fixed
// storage, chained per address key, with a free list; nothing is allocated.
#pragma once

#include "repos_wire.h"

#include <cstdint>

constexpr int REPOS_TABLE_SIZE = REPOS_MAX_ID;  // entry 0 is never used
constexpr int REPOS_BUCKETS = 1024;
constexpr uint64_t REPOS_EXPIRY_US = 120000000;

struct repos_entry {
    char name[REPOS_NAME_LEN];  // always terminated
    uint32_t id;                // its own index while in use, 0 when free
    uint32_t type;
    uint32_t private_count;
    ba_addr privates[REPOS_MAX_PRIVATE];
    ba_addr pub;
    uint64_t expiry;            // agent clock, µs
    uint16_t reg_entry;         // socket entry on which it registered
    uint16_t next;              // next of its bucket chain or of the free list
};

extern repos_entry repos_table[REPOS_TABLE_SIZE];
extern uint32_t repos_in_use;
// How long an entry lives after its last registration or successful query.
extern uint64_t repos_expiry_us;

void repos_init();
bool repos_id_in_use(uint32_t id);
// Refreshes the entry of this name and public address filed under the first private
// address's key, or adds one; its id, or 0 when the table is full.
uint32_t repos_add_entry(const char *name, uint32_t type, uint32_t count, const ba_addr *privates,
                         const ba_addr &pub);
// The entry of this name that has the address as a private or its public address (renewing
// its expiry); its id or 0.
uint32_t repos_find_entry(const char *name, const ba_addr &addr);
// Removes the entry of this name and public address filed under the key address's key; its
// id or 0.
uint32_t repos_remove_entry(const char *name, const ba_addr &key_addr, const ba_addr &pub);
// Entry id as an endpt_record (all zero for 0).
void repos_fill_endpt_record(uint32_t id, uint8_t *record);
// Ids of the entries in use whose ordinal (from 0, in index order) lies from start to end,
// at most max of them; their number.
int repos_list(int32_t start, int32_t end, uint32_t *ids, int max);
// Removes every entry whose expiry time has passed.
void repos_sweep_expired(uint64_t now);
