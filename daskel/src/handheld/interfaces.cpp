// The handheld's interface table: filled from the adapter listing when the common code asks
// for it and never polled; it has no interface layer, so every WLAN and driver query fails.
#include "../if_enum.h"
#include "../iflayer.h"
#include "../iftable.h"
#include "../platform.h"
#include "../state.h"

#include <cstring>

namespace {
constexpr size_t HANDHELD_DESCRIPTION_MAX = 256;
const char *const USB_NETWORK_ADAPTER = "RNDISFN1";  // the link to the desktop, never listed

void add_adapter(const NetAdapter &a)
{
    // Index 0 means that the name is not in the table yet, so a repeated listing adds only new
    // adapters.
    if (amb_if_index_of(a.name) != 0)
        return;
    uint32_t i = amb_append_if_entry(a, HANDHELD_DESCRIPTION_MAX);
    // No entry was appended, so there is nothing to fill in or count.
    if (i == 0)
        return;
    if_entry &e = amb_if_table[i];
    if (e.name_len == 0)
        amb_OS_log_error("%s: Failed in wcstombs\n", "convert_unicode_to_char");
    // Only an adapter with an IPv4 address gets a link state here. The nonzero l2_state matters
    // beyond its value: put_change in if_answers.cpp treats a record with l2_state 0 as an empty
    // slot and leaves it out of the answer.
    if (a.ipv4 != 0) {
        if_change &c = amb_newest_change(e);
        c.l2_state = 5;
        c.l3_state = AMB_L3_UP;
    }
    amb_count_if_active(i, a);
}
} // namespace

int amb_OS_initInterface()
{
    return 1;
}

void amb_OS_destroyInterface()
{
}

int amb_OS_freeInterfaceTable()
{
    amb_zero_if_table();
    return 1;
}

// A failed listing is only logged: the table keeps what it had and the result is still 1, so
// callers cannot tell the failure from the return value.
int amb_OS_enumerateAllInterfaces()
{
    std::vector<NetAdapter> adapters;
    if (!amb_list_adapters(adapters)) {
        amb_OS_log_error("%s: GetAdaptersAddresses call failed\n", "amb_OS_enumerateAllInterfaces");
    } else {
        for (const NetAdapter &a : adapters)
            if (a.if_type != AMB_IFTYPE_LOOPBACK && strncmp(a.name.c_str(), USB_NETWORK_ADAPTER, a.name.size()) != 0)
                add_adapter(a);
        amb_add_adapter_info_addresses(adapters);
    }
    amb_OS_log_error("Total number of interfaces = %d\n", int(amb_num_ifs));
    amb_OS_log_error("Total number of active interfaces = %d\n", int(amb_num_active_ifs));
    return 1;
}

// Nothing is refreshed here, so amb_answer_if_info reports the table as the last enumeration left
// it.
int amb_OS_pollInterfaces()
{
    return 0;
}

void amb_OS_armInterfacePoll()
{
}

int amb_OS_getInterfaceBssid(uint32_t, uint8_t *)
{
    return 0;
}

int amb_OS_getInterfaceSsid(uint32_t, uint8_t *)
{
    return 0;
}

int amb_OS_connectToAP(uint32_t, const uint8_t (*)[6], uint32_t, const uint8_t *, uint32_t)
{
    return 0;
}

// The 0 makes amb_answer_scan reply with AMB_ERR_GENERAL.
int amb_OS_scanInterface(uint32_t)
{
    return 0;
}

// amb_answer_scan_results takes a count of 0 as failure and replies with AMB_ERR_SCAN.
int amb_OS_getScanResults(uint32_t, uint32_t, uint32_t)
{
    return 0;
}

int amb_OS_getOidValue(uint32_t, uint32_t, uint8_t *, uint32_t, uint32_t *returned)
{
    *returned = 0;
    return 0;
}

// The output is left unwritten, so the link speed already in the table stays when
// amb_answer_if_info passes a pointer to it.
int amb_OS_getInterfaceLinkSpeed(uint32_t, uint32_t *)
{
    return 0;
}

int amb_OS_getInterfaceWlanStats(uint32_t)
{
    return 0;
}
