// What the agent reads from the kernel's nl80211 answers, as plain records. Each parser
// takes one generic netlink message and keeps what it can: an attribute that is missing or
// shorter than its type leaves its field at the default, and never stops the others.
#pragma once

#include "../wlan/backend.h"

#include <cstdint>
#include <string>
#include <vector>

struct nl_msg;

// One wireless interface (NL80211_CMD_NEW_INTERFACE).
struct NlInterface {
    uint32_t ifindex = 0;
    std::string name;
    uint32_t iftype = 0;
    uint32_t wiphy = UINT32_MAX;
    std::string ssid;          // the association's SSID, when the kernel gives it
    uint32_t frequency_mhz = 0;
};

// One radio's capabilities (NL80211_CMD_NEW_WIPHY; a split dump gives several per radio).
struct NlWiphy {
    uint32_t index = UINT32_MAX;
    bool dsss = false;  // 1, 2, 5.5 or 11 Mbit/s in the 2.4 GHz band
    bool erp = false;   // OFDM rates in the 2.4 GHz band
    bool ofdm = false;  // a 5 or 6 GHz band
    bool ht = false;
    bool vht = false;
    bool he = false;

    void merge(const NlWiphy &other);
    std::vector<WlanPhy> phys() const;
};

// One peer station; on a managed interface, the access point (NL80211_CMD_NEW_STATION).
struct NlStation {
    Bssid mac{};
    bool has_signal = false;
    int32_t signal_dbm = 0;
    uint32_t tx_bitrate_100kbps = 0;  // 0 when not reported
};

// One BSS of the kernel's scan results (NL80211_CMD_NEW_SCAN_RESULTS).
struct NlBss {
    bool valid = false;  // a BSSID was read
    Bssid bssid{};
    uint32_t frequency_mhz = 0;
    uint16_t capability = 0;
    int32_t signal_dbm = -100;
    uint32_t seen_ms_ago = UINT32_MAX;  // age of the entry; unknown ages count as oldest
    bool associated = false;  // the BSS the interface is associated with or joined
    bool has_mld = false;     // a multi-link association: the station is the AP MLD
    Bssid mld{};
    // From the information elements:
    std::string ssid;
    std::vector<uint8_t> rates;  // 802.11 rate codes, at most 16; membership selectors left out
    WlanAuth auth = WlanAuth::Open;
    WlanCipher cipher = WlanCipher::None;

    bool privacy() const { return (capability & 0x10) != 0 || cipher != WlanCipher::None; }
    WlanBssType type() const;
};

bool nl_parse_interface(nl_msg *msg, NlInterface &out);
bool nl_parse_wiphy(nl_msg *msg, NlWiphy &out);
bool nl_parse_station(nl_msg *msg, NlStation &out);
bool nl_parse_bss(nl_msg *msg, NlBss &out);
// The information elements of a BSS: SSID, rates, RSN and WPA security. Elements that run
// past the end stop the walk; what was read before them stays. Security reads as the nearest
// of the methods the answers know: every personal key management (PSK, SAE, their SHA-256
// and FT forms) as WPA2-PSK, every 802.1X one (SHA-256, Suite B, FT, FILS) as WPA2, OWE as
// open (it has no credential; its cipher shows the encryption); GCMP and CCMP-256 as CCMP.
void nl_parse_ies(const uint8_t *ies, size_t length, NlBss &out);
// The station of the interface's association: the access point, or on a multi-link
// association the AP MLD; nullptr when none of the list is it.
const NlStation *nl_station_of(const std::vector<NlStation> &stations, const NlBss &associated);
// Freshest entries first (kernel order among equal ages): a list cut short keeps what the
// air holds now.
void nl_freshest_first(std::vector<NlBss> &list);
