// The interface table: every network interface the agent reports, numbered from 1 in the
// order in which it was first listed, with its WLAN state, scan list and change ring.
#pragma once

#include <cstdint>

constexpr int AMB_IF_TABLE_SIZE = 33;  // entry 0 is never used
constexpr int AMB_IF_MAX_DESKTOP = 32;
constexpr int AMB_IF_MAX_HANDHELD = 4;
constexpr int AMB_SCAN_MAX = 64;
constexpr int AMB_CHANGE_SLOTS = 8;
constexpr int AMB_SSID_MAX = 32;
constexpr int AMB_RATES_MAX = 16;
constexpr int AMB_CONNECT_BSSIDS = 16;
constexpr int AMB_ADAPTER_NAME_MAX = 64;
constexpr int AMB_DESCRIPTION_MAX = 1024;
constexpr int AMB_IF_NAME_MAX = 128;  // name field; the name itself is at most 127 bytes

enum AmbIfType : uint32_t { AMB_IF_OTHER = 0, AMB_IF_ETHERNET = 1, AMB_IF_WIRELESS = 2 };
constexpr uint32_t AMB_IF_CAP_DHCP = 0x1;

// Network-layer states.
enum : uint32_t { AMB_L3_UNKNOWN = 0, AMB_L3_NO_ADDRESS = 1, AMB_L3_UP = 2, AMB_L3_ERROR = 3 };
// Link-layer states that the agent itself sets (the others come from the platform plus 1).
constexpr uint32_t AMB_WLAN_L2_CONNECTED = 2;
constexpr uint32_t AMB_WLAN_L2_ERROR = 9;
constexpr uint32_t AMB_ENET_L2_ERROR = 7;

// PHY, authentication and cipher bits.
enum : uint32_t { AMB_PHY_B = 0x1, AMB_PHY_G = 0x2, AMB_PHY_A = 0x4, AMB_PHY_N = 0x8 };
enum : uint32_t {
    AMB_AUTH_SHARED = 0x1, AMB_AUTH_WPA = 0x2, AMB_AUTH_WPA_PSK = 0x4,
    AMB_AUTH_WPA2 = 0x8, AMB_AUTH_WPA2_PSK = 0x10,
};
enum : uint32_t {
    AMB_CIPHER_WEP40 = 0x1, AMB_CIPHER_WEP104 = 0x2, AMB_CIPHER_WEP = 0x3,
    AMB_CIPHER_TKIP = 0x8, AMB_CIPHER_CCMP = 0x10,
};
enum : uint32_t { AMB_BSS_INFRASTRUCTURE = 0, AMB_BSS_INDEPENDENT = 1, AMB_BSS_OTHER = 2 };

// WiFi connect: how the access point is chosen, and where the connect stands.
enum : uint32_t { AMB_CONNECT_BY_SSID = 0, AMB_CONNECT_BY_BSSID = 1, AMB_CONNECT_BY_RSSI = 2 };
enum : uint32_t { AMB_CONNECT_CONNECTING = 1, AMB_CONNECT_CONNECTED = 2, AMB_CONNECT_DISCONNECTED = 3 };
constexpr uint32_t AMB_CONNECT_FLAG_FALLBACK = 0x1;

struct addr_record {
    uint16_t family;  // 2 for IPv4, 0 when empty
    uint16_t length;
    uint8_t zero[4];
    uint8_t addr[16];  // an IPv4 address in its first 4 bytes, network order
};

struct scan_entry {
    uint8_t ssid[AMB_SSID_MAX];
    uint32_t ssid_len;
    uint8_t rates[AMB_RATES_MAX];  // 802.11 rate codes, bit 7 = basic rate
    uint32_t rate_count;
    uint8_t bssid[6];
    uint16_t capability;
    int32_t rssi;
    uint32_t channel;
    uint32_t privacy;
    uint32_t bss_mode;
};

struct if_change {
    uint32_t l2_state;  // 0 marks an empty slot
    uint32_t l3_state;
    uint32_t link_speed;
    uint8_t bssid[6];
    uint8_t ssid[AMB_SSID_MAX];
    uint32_t ssid_len;
    int32_t rssi;
    uint32_t phy_types;
    uint32_t auth;
    uint32_t cipher;
    uint64_t timestamp;  // agent clock, µs
    addr_record addr;
};

struct wlan_connect {
    uint8_t bssids[AMB_CONNECT_BSSIDS][6];
    uint32_t bssid_count;
    uint8_t ssid[AMB_SSID_MAX];
    uint32_t ssid_len;
    uint32_t connect_type;
    uint32_t connect_flag;
    uint32_t attempt_limit;
    uint64_t timeout_us;
    uint32_t attempts;
    int32_t rssi;
    uint8_t fallback_ssid[AMB_SSID_MAX];  // the network the interface was on at reservation
    uint32_t fallback_ssid_len;
    uint32_t state;
};

struct if_entry {
    char adapter_name[AMB_ADAPTER_NAME_MAX];  // the system's name of the adapter, NUL-terminated
    char description[AMB_DESCRIPTION_MAX];    // the adapter's description, NUL-terminated
    uint32_t oldest_slot;
    uint32_t newest_slot;
    uint32_t scan_count;
    scan_entry scans[AMB_SCAN_MAX];
    uint32_t type;
    uint32_t caps;
    uint8_t mac[6];
    uint32_t link_speed;  // kbit/s
    char name[AMB_IF_NAME_MAX];
    uint32_t name_len;
    uint8_t bssid[6];
    uint8_t ssid[AMB_SSID_MAX];
    uint32_t ssid_len;
    int32_t rssi;
    uint32_t phy_types;
    uint32_t auth;
    uint32_t cipher;
    addr_record addr;
    addr_record dhcp_server;
    addr_record gateway;
    addr_record dns;
    if_change changes[AMB_CHANGE_SLOTS];
    int device_open;  // the adapter's driver device could be opened
    wlan_connect connect;
};

extern if_entry amb_if_table[AMB_IF_TABLE_SIZE];
// Interfaces this platform's table holds at most (32 on the desktop, 4 on the handheld).
extern int amb_if_max;

// Index in 1 to the interface count.
bool amb_if_in_range(uint32_t index);
if_change &amb_newest_change(if_entry &e);
// The slot the next change record goes into: a fresh ring fills slots 0 to 7, then each
// new record replaces the oldest.
if_change &amb_next_change_slot(if_entry &e);
// Clears the entries in use (0 to the interface count); those above it are never written
// while unused, so they stay as cleared (an entry is cleared again when it is appended).
void amb_zero_if_table();
addr_record amb_ipv4_record(uint32_t addr_net);
uint32_t amb_record_ipv4(const addr_record &r);
// Channel of a centre frequency in kHz; 0 when it lies in no known band.
uint32_t amb_channel_from_frequency(uint32_t khz);
// Same SSID: equal lengths (each at most 32) and equal bytes.
bool amb_ssid_equal(const uint8_t *a, uint32_t a_len, const uint8_t *b, uint32_t b_len);
