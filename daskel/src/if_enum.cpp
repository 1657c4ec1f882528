/*
 * Fills the interface table from a list of adapters and keeps the interface count, the active
 * count and the active mask in step with it. Entries are numbered from 1, so 0 can mean "no entry"
 * in lookups and "no room" in appends. Adapters and entries are matched by adapter name. The pass
 * that adds DHCP server and gateway skips adapters without an entry, so it has to run after the
 * appends.
 */
#include "if_enum.h"

#include "iftable.h"
#include "platform.h"
#include "state.h"

#include <arpa/inet.h>
#include <cstring>

uint32_t amb_if_index_of(const std::string &adapter_name)
{
    for (uint32_t i = 1; amb_if_in_range(i); ++i)
        if (adapter_name == amb_if_table[i].adapter_name)
            return i;
    return 0;
}

uint32_t amb_append_if_entry(const NetAdapter &a, size_t description_max)
{
    if (amb_num_ifs >= uint32_t(amb_if_max))
        return 0;
    uint32_t i = amb_num_ifs + 1;
    if_entry &e = amb_if_table[i];
    // The later copies rely on this clearing: the zero bytes behind the description and the name
    // are their terminators, and addresses that the adapter lacks stay empty records.
    memset(&e, 0, sizeof e);
    amb_OS_log_error("Adapter name or GUID: %s\n", a.name.c_str());

    size_t description_len = a.description.size() < description_max ? a.description.size() : description_max;
    memcpy(e.description, a.description.data(), description_len);
    amb_OS_log_error("Interface description in unicode (%d) = %s\n", int(description_len), e.description);
    // At most 127 bytes are taken, so the last byte of the 128-byte name field stays zero.
    e.name_len = uint32_t(strnlen(e.description, AMB_IF_NAME_MAX - 1));
    memcpy(e.name, e.description, e.name_len);
    amb_OS_log_error("Description: %s\n", e.name);
    amb_OS_log_error("Description len : %d\n", int(e.name_len));
    snprintf(e.adapter_name, sizeof e.adapter_name, "%s", a.name.c_str());

    e.type = a.if_type == AMB_IFTYPE_ETHERNET ? AMB_IF_ETHERNET
           : a.if_type == AMB_IFTYPE_WIRELESS ? AMB_IF_WIRELESS : AMB_IF_OTHER;
    amb_OS_log_error("IfType = 0x%x\n", unsigned(a.if_type));
    memcpy(e.mac, a.mac.data(), 6);
    amb_OS_log_error("MAC Addr = %02x:%02x:%02x:%02x:%02x:%02x\n", e.mac[0], e.mac[1], e.mac[2], e.mac[3], e.mac[4],
                     e.mac[5]);
    if (a.ipv4 != 0) {
        e.addr = amb_ipv4_record(a.ipv4);
        amb_OS_log_error("ipAddr = 0x%x\n", ntohl(a.ipv4));
    }
    e.caps |= AMB_IF_CAP_DHCP;
    amb_OS_log_error("dhcpEnabled = %d\n", 1);
    if (a.dns != 0) {
        e.dns = amb_ipv4_record(a.dns);
        amb_OS_log_error("dnsServer = 0x%x\n", ntohl(a.dns));
    } else {
        amb_OS_log_error("No DNS server returned\n");
    }
    // The count is raised last, so amb_if_in_range accepts the index only once the entry is
    // filled.
    amb_num_ifs = i;
    return i;
}

void amb_count_if_active(uint32_t index, const NetAdapter &a)
{
    if (a.up()) {
        amb_num_active_ifs += 1;
        // Index 1 sets bit 0 and index 32 sets bit 31, so index must be 1 to 32. A second call for
        // the same interface leaves the mask alike but raises the count again.
        amb_if_mask |= 1u << (index - 1);
    }
}

void amb_add_adapter_info_addresses(const std::vector<NetAdapter> &adapters)
{
    for (const NetAdapter &a : adapters) {
        uint32_t i = amb_if_index_of(a.name);
        if (i == 0)
            continue;
        if_entry &e = amb_if_table[i];
        if (a.dhcp) {
            e.caps |= AMB_IF_CAP_DHCP;
            if (a.dhcp_server != 0)
                e.dhcp_server = amb_ipv4_record(a.dhcp_server);
        }
        if (a.gateway != 0)
            e.gateway = amb_ipv4_record(a.gateway);
    }
}
