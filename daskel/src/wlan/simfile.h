// The simulated radio's description file, named by the environment variable DASKEL_WLAN_SIM.
//
// Lines; blank lines and lines whose first non-blank character is '#' are ignored.
// A section "[adapter NAME]" starts an adapter. NAME is either the name of a real interface
// of this machine (it keeps its own MAC, addresses and state and gains the radio described
// here) or a new, virtual one. The lines after it, up to the next section:
//
//   description = <text>          adapter description (default: the name)
//   wireless = yes|no             a radio adapter (default yes); "no" makes a virtual wired one
//   mac = 02:00:00:00:00:01       virtual adapters: the MAC address
//   ipv4 = 10.1.2.3               virtual adapters: the IPv4 address while up
//   gateway = / dns = / dhcp-server =   virtual adapters: IPv4 addresses
//   oper = up|down|dormant|...    virtual wired adapters: operational state (default up);
//                                 a virtual radio adapter is up while connected or ad hoc
//   link-speed = <kbit/s>         the driver's link speed
//   state = connected|disconnected|associating|authenticating|discovering|disconnecting|
//           ad-hoc|not-ready|fail    radio state ("fail": the state query fails); the default
//                                 is connected when an ssid is given, else disconnected
//   phy = b,g,a,n                 PHY types of the radio (default b,g)
//   ssid = <text>                 the association: SSID (at most 32 bytes; quotes keep blanks)
//   bssid = 00:11:22:33:44:55     ... BSSID
//   rssi = -48                    ... signal strength in dBm
//   auth = open|shared|wpa|wpa-psk|wpa-none|wpa2|wpa2-psk      (default open)
//   cipher = none|wep40|wep104|wep|tkip|ccmp                   (default none)
//   connect = accept|refuse       whether a connect request is taken (default accept)
//   connect-outcome = success|fail   how an accepted connect ends (default success)
//   connect-delay = <ms>          time until it ends (default 0); meanwhile the radio is
//                                 associating. A connect names an SSID that a bss line lists
//                                 (its profile); it joins the strongest BSS of that SSID among
//                                 the BSSIDs it allows, and fails when there is none.
//   bss ssid=<text> bssid=<mac> rssi=<dBm> freq=<kHz> rates=<hex codes, comma-separated>
//       cap=<0xNNNN> privacy=0|1 type=infra|ibss|any
//                                 one scanned BSS per line, in scan order; privacy defaults
//                                 to the privacy bit (0x10) of cap
//   oid <code> = int:<n> | hex:<bytes> | fail
//                                 a driver OID value: a signed 32-bit little-endian number,
//                                 raw bytes, or a failing query; it wins over the values the
//                                 radio description gives for the same OID
//
// A line that cannot be read is reported with its number and skipped.
#pragma once

#include "backend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimBss {
    std::string ssid;
    Bssid bssid{};
    int32_t rssi = -100;
    uint32_t frequency_khz = 2412000;
    std::vector<uint8_t> rates;  // 802.11 rate codes
    uint16_t capability = 0x0001;
    std::optional<bool> privacy;
    WlanBssType type = WlanBssType::Infrastructure;

    bool requiresPrivacy() const { return privacy ? *privacy : (capability & 0x10) != 0; }
};

struct SimOid {
    uint32_t code = 0;
    bool fail = false;
    std::vector<uint8_t> value;
};

// State words of the file; Fail makes the state query fail.
enum class SimState { NotReady, Connected, AdHoc, Disconnecting, Disconnected, Associating,
                      Discovering, Authenticating, Fail };

struct SimAdapter {
    std::string name;
    std::string description;
    bool wireless = true;
    std::optional<Bssid> mac;
    uint32_t ipv4 = 0;  // network order, 0 for none
    uint32_t gateway = 0;
    uint32_t dns = 0;
    uint32_t dhcp_server = 0;
    std::string oper = "up";
    std::optional<uint32_t> link_speed_kbps;
    std::optional<SimState> state;
    std::vector<WlanPhy> phys{WlanPhy::HrDsss, WlanPhy::Erp};
    std::string ssid;  // empty: not associated
    Bssid bssid{};
    int32_t rssi = -100;
    WlanAuth auth = WlanAuth::Open;
    WlanCipher cipher = WlanCipher::None;
    bool connect_accept = true;
    bool connect_success = true;
    uint32_t connect_delay_ms = 0;
    std::vector<SimBss> bss;
    std::vector<SimOid> oids;

    SimState radioState() const { return state ? *state : (ssid.empty() ? SimState::Disconnected : SimState::Connected); }
    bool associated() const { return radioState() == SimState::Connected || radioState() == SimState::AdHoc; }
    const SimOid *oid(uint32_t code) const;
};

struct SimWorld {
    std::vector<SimAdapter> adapters;

    SimAdapter *adapter(const std::string &name);
};

// Reads the file's text into world; every line that cannot be read adds "line N: reason".
void sim_parse(const std::string &text, SimWorld &world, std::vector<std::string> &errors);

bool sim_parse_mac(const std::string &text, Bssid &mac);
bool sim_parse_ipv4(const std::string &text, uint32_t &addr_net);
