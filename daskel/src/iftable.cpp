/*
 * Holds the interface table and the small operations on it: range check, change ring, clearing,
 * IPv4 records, and channel and SSID helpers. The interface count in amb_num_ifs decides which
 * entries are in use, and the ring functions work on the slot numbers kept inside each entry.
 */
#include "iftable.h"

#include "state.h"

#include <cstring>

if_entry amb_if_table[AMB_IF_TABLE_SIZE];
int amb_if_max = AMB_IF_MAX_DESKTOP;

bool amb_if_in_range(uint32_t index)
{
    return index >= 1 && index <= amb_num_ifs && index < uint32_t(AMB_IF_TABLE_SIZE);
}

if_change &amb_newest_change(if_entry &e)
{
    return e.changes[e.newest_slot % AMB_CHANGE_SLOTS];
}

if_change &amb_next_change_slot(if_entry &e)
{
    // An empty newest slot is handed out without advancing, so a fresh ring starts at slot 0 and a
    // caller that leaves l2_state at 0 gets the same slot again.
    if (amb_newest_change(e).l2_state != 0) {
        e.newest_slot = (e.newest_slot + 1) % AMB_CHANGE_SLOTS;
        // With slots 0 to 7 full, newest wraps from 7 to 0, meets oldest at 0 and pushes it to 1.
        if (e.newest_slot == e.oldest_slot)
            e.oldest_slot = (e.oldest_slot + 1) % AMB_CHANGE_SLOTS;
    }
    return amb_newest_change(e);
}

void amb_zero_if_table()
{
    // The whole table is some 260 KiB, and a free agent clears it on every status request.
    const uint32_t used = amb_num_ifs < uint32_t(AMB_IF_TABLE_SIZE) ? amb_num_ifs + 1 : uint32_t(AMB_IF_TABLE_SIZE);
    // Needs the count from before any reset: with 3 interfaces it clears entries 0 to 3.
    memset(amb_if_table, 0, used * sizeof amb_if_table[0]);
}

addr_record amb_ipv4_record(uint32_t addr_net)
{
    addr_record r{};
    r.family = 2;
    r.length = 4;
    memcpy(r.addr, &addr_net, 4);
    return r;
}

uint32_t amb_record_ipv4(const addr_record &r)
{
    uint32_t a = 0;
    if (r.family == 2)
        memcpy(&a, r.addr, 4);
    return a;
}

uint32_t amb_channel_from_frequency(uint32_t khz)
{
    if (khz >= 2400001 && khz <= 2483999)
        return khz < 2407000 ? 0 : (khz - 2407000) / 5000;  // no negative channel below 2407 MHz
    if (khz >= 2484000 && khz <= 2495000)
        return 14;
    // For example, 5180000 kHz gives (5180000 - 5000000) / 5000 = channel 36.
    if (khz >= 5000001 && khz <= 5899999)
        return (khz - 5000000) / 5000;
    return 0;
}

bool amb_ssid_equal(const uint8_t *a, uint32_t a_len, const uint8_t *b, uint32_t b_len)
{
    if (a_len > AMB_SSID_MAX || b_len > AMB_SSID_MAX || a_len != b_len)
        return false;
    return memcmp(a, b, a_len) == 0;
}
