// Steps of listing the machine's adapters into the interface table that every platform's
// enumeration shares.
#pragma once

#include "netadapters.h"

#include <cstdint>
#include <vector>

// Index of the entry that holds this adapter, 0 when none does.
uint32_t amb_if_index_of(const std::string &adapter_name);
// Appends the adapter as interface count + 1, which becomes the interface count: names, the
// description (at most description_max bytes) and its narrow copy, type by the adapter's
// interface type, MAC, address, the DHCP bit and the DNS server, with the listing's log
// lines. 0 when the table is full.
uint32_t amb_append_if_entry(const NetAdapter &adapter, size_t description_max);
// Marks an interface active when its adapter is up.
void amb_count_if_active(uint32_t index, const NetAdapter &adapter);
// The DHCP server and the gateway of every listed adapter that has an entry.
void amb_add_adapter_info_addresses(const std::vector<NetAdapter> &adapters);
