// What both WLAN back-ends make of the BSSs a radio sees: the BSS list entries and the
// networks they group into.
#pragma once

#include "backend.h"
#include "ndis_values.h"

#include <algorithm>
#include <string>
#include <vector>

// The BSS list entry of a BSS heard with these values; rates are 802.11 rate codes.
inline WlanBssEntry wlan_bss_entry(const std::string &ssid, const Bssid &bssid, WlanBssType type, int32_t rssi,
                                   uint32_t frequency_khz, uint16_t capability, const std::vector<uint8_t> &rates)
{
    WlanBssEntry e;
    e.ssid = ssid;
    e.bssid = bssid;
    e.type = type;
    e.rssi = rssi;
    e.frequency_khz = frequency_khz;
    e.capability = capability;
    for (uint8_t code : rates)
        e.rates.push_back(wlan_rate_from_code(code));
    return e;
}

// The networks of a BSS list: each SSID once, in the order first seen, secured as its
// first BSS (secured(bss)), with the saved profile profile_of(ssid) ("" for none).
template <typename Bss, typename Secured, typename ProfileOf>
std::vector<WlanAvailableNetwork> wlan_group_networks(const std::vector<Bss> &bsses, Secured secured,
                                                      ProfileOf profile_of)
{
    std::vector<WlanAvailableNetwork> networks;
    for (const Bss &b : bsses) {
        if (std::any_of(networks.begin(), networks.end(),
                        [&](const WlanAvailableNetwork &n) { return n.ssid == b.ssid; }))
            continue;
        WlanAvailableNetwork n;
        n.ssid = b.ssid;
        n.profile = profile_of(b.ssid);
        n.security_enabled = secured(b);
        networks.push_back(n);
    }
    return networks;
}
