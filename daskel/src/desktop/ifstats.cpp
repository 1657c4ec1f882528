/*
 * Keeps the shared interface table, amb_if_table, in step with the machine's network adapters.
 * Enumeration appends adapters it does not know yet, opens their devices, reads their link speeds
 * and sorts the entries into wired and wireless. The polling path, checkAllIfChanges, compares the
 * link (L2) and address (L3) state of an entry with its newest change record, writes a new record
 * where they differ, and enumerates again when a link state turns into an error or the adapter
 * count changes. Table indices start at 1, and 0 stands for no entry.
 */
#include "ifstats.h"

#include "../if_enum.h"
#include "../platform.h"
#include "../state.h"
#include "../timers.h"
#include "../wlan/ndis.h"

#include <cerrno>
#include <cstring>

// The format must take six integers, and mac must point to six bytes.
void amb_log_mac(const char *format, const uint8_t *mac)
{
    amb_OS_log_error(format, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// The table is global, so creating an object empties it. If the client does not open, the object
// stays usable, but its wireless link checks report AMB_WLAN_L2_ERROR.
InterfaceStats::InterfaceStats(WlanBackend &backend) : backend_(backend)
{
    releaseTable();
    clearNetworkCache();
    client_open_ = backend_.openClient() == WLAN_OK;
}

InterfaceStats::~InterfaceStats()
{
    releaseTable();
}

void InterfaceStats::releaseTable()
{
    // This loops up to amb_num_ifs, so it has to run before the count is cleared.
    closeAdapterDevices();
    amb_zero_if_table();
    amb_num_ifs = 0;
    amb_num_active_ifs = 0;
    amb_if_mask = 0;
}

int InterfaceStats::freeInterfaceTable()
{
    releaseTable();
    return 1;
}

bool InterfaceStats::indexInRange(const char *who, uint32_t index)
{
    if (amb_if_in_range(index))
        return true;
    amb_OS_log_error("%s: if_index(%d) > numIfs(%d)\n", who, int(index), int(amb_num_ifs));
    return false;
}

// Adds to the table without clearing it first, so entries of known adapters stay, as do those of
// adapters that have gone. If the listing fails, the existing entries are still classified and the
// result is 1 all the same.
int InterfaceStats::enumerateAllInterfaces()
{
    std::vector<NetAdapter> adapters;
    bool listed = amb_list_adapters(adapters);
    if (!listed)
        amb_OS_log_error("%s: GetAdaptersAddresses call failed\n", "InterfaceStats::enumerateAllInterfaces");
    else
        for (const NetAdapter &a : adapters)
            if (a.if_type != AMB_IFTYPE_LOOPBACK)
                addInterface(a);
    if (listed)
        amb_add_adapter_info_addresses(adapters);
    classifyInterfaces();
    amb_OS_log_error("Total number of interfaces = %d\n", int(amb_num_ifs));
    amb_OS_log_error("Total number of active interfaces = %d\n", int(amb_num_active_ifs));
    return 1;
}

void InterfaceStats::addInterface(const NetAdapter &a)
{
    // A known name keeps its entry untouched, so repeated enumerations make no duplicates.
    if (amb_if_index_of(a.name) != 0)
        return;
    uint32_t i = amb_append_if_entry(a, AMB_DESCRIPTION_MAX - 1);
    if (i == 0)
        return;
    // The device must be opened before the speed is read, since getOidValue refuses an entry whose
    // device_open is 0.
    openAdapterDevice(i);
    getInterfaceLinkSpeed(i, &amb_if_table[i].link_speed);
    amb_OS_log_error("linkSpeed = %d\n", int(amb_if_table[i].link_speed));
    amb_count_if_active(i, a);
}

void InterfaceStats::classifyInterfaces()
{
    for (uint32_t i = 1; i <= amb_num_ifs; ++i) {
        if (isInterfaceWireless(i)) {
            // Set before the call below, which turns away entries not marked as wireless.
            amb_if_table[i].type = AMB_IF_WIRELESS;
            getWlanIfL2Info(i);
        } else {
            amb_if_table[i].type = AMB_IF_ETHERNET;
        }
    }
}

int InterfaceStats::getWlanIfL2Info(uint32_t index)
{
    const char *who = "InterfaceStats::getWlanIfL2Info";
    if (!indexInRange(who, index))
        return 0;
    if_entry &e = amb_if_table[index];
    if (e.type != AMB_IF_WIRELESS) {
        amb_OS_log_error("%s: Interface (%d) is not wireless\n", who, int(index));
        return 0;
    }
    uint32_t l3 = amb_newest_change(e).l3_state;
    amb_OS_log_error("%s: Interface(%d) has L3 state of (%d)\n", who, int(index), int(l3));
    // While L3 is not up the wireless details are not queried; this counts as success and leaves
    // the stored ones as they were.
    if (l3 != AMB_L3_UP)
        return 1;
    int ssid_len = getInterfaceSsid(index, e.ssid);
    if (ssid_len == 0)
        return 0;
    e.ssid_len = uint32_t(ssid_len);
    // The chain stops at the first failing query, and the fields of the later queries keep their
    // earlier values.
    if (!getInterfaceBssid(index, e.bssid) || !getInterfaceRssi(index, &e.rssi)
        || !getInterfaceAuthCipher(index, &e.auth, &e.cipher) || !getInterfacePhyTypes(index, &e.phy_types))
        return 0;
    return 1;
}

// Looks the adapter up by name in a fresh listing. If it is found but not up, the result is 1 and
// state is left alone, so the caller has to preset it: checkIfL3Change passes AMB_L3_UNKNOWN,
// which then stands for an adapter that is down. addr is filled in just for AMB_L3_UP.
int InterfaceStats::getIfL3Info(uint32_t index, uint32_t *state, addr_record *addr)
{
    if (!indexInRange("InterfaceStats::getIfL3Info", index))
        return 0;
    std::vector<NetAdapter> adapters;
    if (!amb_list_adapters(adapters)) {
        *state = AMB_L3_ERROR;
        return 0;
    }
    for (const NetAdapter &a : adapters) {
        if (a.if_type == AMB_IFTYPE_LOOPBACK || a.name != amb_if_table[index].adapter_name)
            continue;
        if (a.up()) {
            if (a.ipv4 != 0) {
                *addr = amb_ipv4_record(a.ipv4);
                *state = AMB_L3_UP;
            } else {
                *state = AMB_L3_NO_ADDRESS;
            }
        }
        return 1;
    }
    *state = AMB_L3_ERROR;
    return 0;
}

int InterfaceStats::checkAllIfChanges()
{
    // When the wireless check asks for a new enumeration, the wired check is left out for this
    // round.
    bool rebuild = checkAllWlanIfChanges() == 2;
    if (!rebuild)
        rebuild = checkAllEnetIfChanges() == 2;
    std::vector<NetAdapter> adapters;
    amb_list_adapters(adapters);
    uint32_t count = uint32_t(adapters.size());
    // The count takes in the whole listing, loopback adapters included, and is compared with the
    // count remembered from earlier polls, not with amb_num_ifs.
    if (rebuild || count != last_if_count_) {
        last_if_count_ = count;
        enumerateAllInterfaces();
    }
    return 1;
}

uint32_t InterfaceStats::checkWlanIfL2Change(uint32_t index, bool *changed)
{
    WlanIfState state;
    int err = client_open_ ? backend_.queryState(amb_if_table[index].adapter_name, state) : WLAN_ERR_INVALID_HANDLE;
    // States are stored one higher than the backend numbers them, so its state 0 becomes 1 and
    // differs from the 0 of a cleared record.
    uint32_t l2 = err == WLAN_OK ? uint32_t(state) + 1 : AMB_WLAN_L2_ERROR;
    *changed = l2 != amb_newest_change(amb_if_table[index]).l2_state;
    return l2;
}

// Finds the adapter by MAC address among the Ethernet rows, not by name as getIfL3Info does. The
// first match decides, and no match gives AMB_ENET_L2_ERROR.
uint32_t InterfaceStats::checkENETIfL2Change(uint32_t index, const std::vector<NetAdapter> &rows, bool *changed)
{
    uint32_t l2 = AMB_ENET_L2_ERROR;
    for (const NetAdapter &row : rows) {
        if (row.if_type == AMB_IFTYPE_ETHERNET && memcmp(row.mac.data(), amb_if_table[index].mac, 6) == 0) {
            l2 = uint32_t(row.oper_status) + 1;
            break;
        }
    }
    *changed = l2 != amb_newest_change(amb_if_table[index]).l2_state;
    return l2;
}

// Each interface is checked on its own: a change of one interface records no change for the others.
int InterfaceStats::checkAllWlanIfChanges()
{
    int result = 1;
    for (uint32_t i = 1; i <= amb_num_ifs; ++i) {
        if (amb_if_table[i].type != AMB_IF_WIRELESS)
            continue;
        bool changed = false;
        uint32_t l2 = checkWlanIfL2Change(i, &changed);
        // A lasting error asks for a new enumeration once: checkIfL3Change records the error state
        // below, so the next poll sees no change.
        if (changed && l2 == AMB_WLAN_L2_ERROR)
            result = 2;
        checkIfL3Change("InterfaceStats::checkAllWlanIfChanges", i, l2, changed, true);
    }
    return result;
}

// checkAllIfChanges acts on a result of 2 alone, so 0 and 1 lead it to the same next step.
int InterfaceStats::checkAllEnetIfChanges()
{
    std::vector<NetAdapter> rows;
    if (!amb_list_adapters(rows)) {
        amb_OS_log_error("\tGetIfTable failed with error: %ld\n", long(errno));
        return 0;
    }
    if (rows.empty())
        return 1;
    int result = 0;
    for (uint32_t i = 1; i <= amb_num_ifs; ++i) {
        if (amb_if_table[i].type != AMB_IF_ETHERNET)
            continue;
        bool changed = false;
        uint32_t l2 = checkENETIfL2Change(i, rows, &changed);
        if (changed && l2 == AMB_ENET_L2_ERROR)
            result = 2;
        checkIfL3Change("InterfaceStats::checkAllEnetIfChanges", i, l2, changed, false);
    }
    return result;
}

// Joins a change of either layer into one record. If L2 stays the same and L3 goes from up to no
// address, the interface leaves the active mask and a single record holds the unchanged L2 with
// the new L3.
void InterfaceStats::checkIfL3Change(const char *who, uint32_t index, uint32_t l2, bool l2_changed, bool wireless)
{
    uint32_t l3 = AMB_L3_UNKNOWN;
    addr_record addr{};
    getIfL3Info(index, &l3, &addr);
    bool changed = l2_changed;
    // Has to be compared before recordChange runs, because that fills the record the state is
    // compared with.
    if (l3 != amb_newest_change(amb_if_table[index]).l3_state) {
        updateActiveInterfaces(index, l3);
        changed = true;
    }
    if (changed)
        recordChange(who, index, l2, l3, addr, wireless);
}

void InterfaceStats::recordChange(const char *who, uint32_t index, uint32_t l2, uint32_t l3, const addr_record &addr,
                                  bool wireless)
{
    if_change &c = amb_next_change_slot(amb_if_table[index]);
    // Cleared so that the wireless fields read as zero for a wired interface or one whose L3 is
    // not up.
    memset(&c, 0, sizeof c);
    if (wireless && l3 == AMB_L3_UP) {
        c.ssid_len = uint32_t(getInterfaceSsid(index, c.ssid));
        getInterfaceBssid(index, c.bssid);
        getInterfaceRssi(index, &c.rssi);
        getInterfacePhyTypes(index, &c.phy_types);
        getInterfaceAuthCipher(index, &c.auth, &c.cipher);
    }
    getInterfaceLinkSpeed(index, &c.link_speed);
    c.l3_state = l3;
    c.addr = addr;
    amb_OS_log_error("%s: New state - l2Status = %d, l3Status = %d\n", who, int(l2), int(l3));
    // amb_now is a stored time, so it is refreshed right before it goes into the record.
    amb_clock_update();
    c.timestamp = amb_now;
    c.l2_state = l2;
}

void InterfaceStats::updateActiveInterfaces(uint32_t index, uint32_t l3)
{
    if (!indexInRange("InterfaceStats::updateActiveInterfaces", index))
        return;
    // Index 3 owns bit 2, value 0x4. The mask bit is 32 bits wide, which gives room for indices 1
    // to 32.
    uint32_t bit = 1u << (index - 1);
    if (l3 == AMB_L3_UP) {
        // Testing the bit first keeps the active count from rising twice when an interface is
        // reported up again.
        if (!(amb_if_mask & bit)) {
            amb_if_mask |= bit;
            amb_num_active_ifs += 1;
        }
    } else if (amb_if_mask & bit) {
        amb_if_mask &= ~bit;
        amb_num_active_ifs -= 1;
    }
}

// A failed open leaves the entry in the table; getOidValue then sets WLAN_ERR_INVALID_HANDLE for
// it without asking the backend.
void InterfaceStats::openAdapterDevice(uint32_t index)
{
    if_entry &e = amb_if_table[index];
    e.device_open = backend_.openDevice(e.adapter_name) ? 1 : 0;
    if (!e.device_open)
        amb_OS_log_error("Error in CreateFileA\n");
}

void InterfaceStats::closeAdapterDevices()
{
    for (uint32_t i = 1; i <= amb_num_ifs && i < uint32_t(AMB_IF_TABLE_SIZE); ++i)
        amb_if_table[i].device_open = 0;
}

// last_error_ keeps the query's result for the caller's own log line; an index out of range
// returns before it is set.
int InterfaceStats::getOidValue(uint32_t index, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t *returned)
{
    *returned = 0;
    if (!amb_if_in_range(index))
        return 0;
    const if_entry &e = amb_if_table[index];
    last_error_ = e.device_open ? backend_.queryOid(e.adapter_name, oid, buf, len, *returned) : WLAN_ERR_INVALID_HANDLE;
    if (last_error_ != WLAN_OK) {
        amb_OS_log_error("%s: Error in DeviceIoControl with error %d\n", "InterfaceStats::getOidValue", last_error_);
        return 0;
    }
    return 1;
}

// The OID reports speed in units of 100 bit/s, so dividing by 10 gives kbit/s: a gigabit link
// reads 10,000,000 and becomes 1,000,000. With a valid index, a failed or short query leaves 0 in
// kbps.
int InterfaceStats::getInterfaceLinkSpeed(uint32_t index, uint32_t *kbps)
{
    const char *who = "InterfaceStats::getInterfaceLinkSpeed";
    if (!indexInRange(who, index))
        return 0;
    *kbps = 0;
    uint8_t value[4] = {};
    uint32_t returned = 0;
    if (!getOidValue(index, OID_GEN_LINK_SPEED, value, sizeof value, &returned) || returned < 4) {
        amb_OS_log_error("%s: Error in DeviceIoControl with error %d\n", who, last_error_);
        return 0;
    }
    *kbps = ndis_get32(value) / 10;
    amb_OS_log_error("%s: linkSpeed = %d\n", who, int(*kbps));
    return 1;
}

void InterfaceStats::clearNetworkCache()
{
    for (network_profile &p : network_cache_)
        p = network_profile{};
    num_network_profiles_ = 0;
}

// A full cache drops the new profile silently. Duplicates are not looked for, and since
// getProfileName stops at the first match, the earliest entry for an SSID wins. SSIDs longer than
// AMB_SSID_MAX and names beyond 128 characters are cut.
void InterfaceStats::addNetworkProfile(const uint8_t *ssid, uint32_t ssid_len, const std::string &profile)
{
    if (num_network_profiles_ >= NETWORK_CACHE_SIZE)
        return;
    network_profile &p = network_cache_[num_network_profiles_++];
    p.ssid_len = ssid_len > AMB_SSID_MAX ? AMB_SSID_MAX : ssid_len;
    memset(p.ssid, 0, sizeof p.ssid);
    memcpy(p.ssid, ssid, p.ssid_len);
    p.profile_name = profile.substr(0, 128);
}

int InterfaceStats::getProfileName(const uint8_t *ssid, uint32_t ssid_len, std::string &profile)
{
    amb_OS_log_error("%s: num_network_profiles = %d\n", "InterfaceStats::getProfileName", int(num_network_profiles_));
    profile.clear();
    for (uint32_t i = 0; i < num_network_profiles_; ++i) {
        const network_profile &p = network_cache_[i];
        if (amb_ssid_equal(p.ssid, p.ssid_len, ssid, ssid_len)) {
            profile = p.profile_name;
            return 1;
        }
    }
    return 0;
}

// Both start and end are zero-based and inclusive, and index must already be a valid entry. With
// 10 results, a page from 8 to 20 is cut to 8 through 9 and gives 2; a refused range gives 0.
int InterfaceStats::scanPageSize(const char *who, uint32_t index, uint32_t start, uint32_t end)
{
    uint32_t count = amb_if_table[index].scan_count;
    if (start >= count || start > end) {
        amb_OS_log_error("%s: Wrong params - if_index(%d), start_index(%d), end_index(%d), num_scan_bssids(%d)\n", who,
                         int(index), int(start), int(end), int(count));
        return 0;
    }
    // The check above refuses any start when there are no results, so count is at least 1 here and
    // count - 1 cannot wrap.
    uint32_t last = end < count - 1 ? end : count - 1;
    return int(last - start + 1);
}
