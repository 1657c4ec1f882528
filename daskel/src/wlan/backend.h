// The WLAN back-end that both interface layers stand on: a Native-Wifi-like client (interface
// list, state, current connection, BSS list, available networks, connect by profile), driver
// queries by OID code, and the management scan trigger that names an adapter by description.
// Interfaces are named by their system name. Every call returns 0 or an error code below.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Bssid = std::array<uint8_t, 6>;

enum : int {
    WLAN_OK = 0,
    WLAN_ERR_ACCESS_DENIED = 5,
    WLAN_ERR_INVALID_HANDLE = 6,  // no WLAN client: the service is not there
    WLAN_ERR_GEN_FAILURE = 31,
    WLAN_ERR_NOT_SUPPORTED = 50,
    WLAN_ERR_INVALID_PARAMETER = 87,
    WLAN_ERR_BUFFER_TOO_SMALL = 122,
    WLAN_ERR_NOT_FOUND = 1168,       // no such interface, OID or profile
    WLAN_ERR_TIMEOUT = 1460,         // the service did not answer within the operation's bound
    WLAN_ERR_INVALID_STATE = 5023,   // not associated
};

// Interface state of the client (the agent reports it plus 1).
enum class WlanIfState : int {
    NotReady = 0, Connected = 1, AdHoc = 2, Disconnecting = 3,
    Disconnected = 4, Associating = 5, Discovering = 6, Authenticating = 7,
};
enum class WlanPhy : int { Unknown = 0, Fhss = 1, Dsss = 2, IrBaseband = 3, Ofdm = 4, HrDsss = 5, Erp = 6, Ht = 7,
                           Vht = 8, He = 10 };
enum class WlanAuth : int { Open = 1, SharedKey = 2, Wpa = 3, WpaPsk = 4, WpaNone = 5, Rsna = 6, RsnaPsk = 7 };
enum class WlanCipher : int { None = 0, Wep40 = 1, Tkip = 2, Ccmp = 4, Wep104 = 5, UseGroup = 0x100, Wep = 0x101 };
enum class WlanBssType : int { Infrastructure = 1, Independent = 2, Any = 3 };

struct WlanConnection {
    std::string ssid;
    Bssid bssid{};
    WlanAuth auth = WlanAuth::Open;
    WlanCipher cipher = WlanCipher::None;
};

struct WlanBssEntry {
    std::string ssid;
    Bssid bssid{};
    WlanBssType type = WlanBssType::Infrastructure;
    int32_t rssi = 0;             // dBm
    uint32_t frequency_khz = 0;   // centre frequency
    uint16_t capability = 0;      // 802.11 capability information
    std::vector<uint16_t> rates;  // 500 kbit/s units, 0x8000 = basic rate
};

struct WlanAvailableNetwork {
    std::string ssid;
    std::string profile;  // empty when no profile exists for it
    bool security_enabled = false;
};

class WlanBackend
{
public:
    virtual ~WlanBackend() = default;

    virtual int openClient() = 0;
    virtual int enumInterfaces(std::vector<std::string> &names) = 0;
    virtual int queryState(const std::string &name, WlanIfState &state) = 0;
    virtual int queryConnection(const std::string &name, WlanConnection &connection) = 0;
    virtual int queryRssi(const std::string &name, int32_t &rssi) = 0;
    virtual int queryPhyCapability(const std::string &name, std::vector<WlanPhy> &phys) = 0;
    virtual int scan(const std::string &name) = 0;
    virtual int bssList(const std::string &name, std::vector<WlanBssEntry> &entries) = 0;
    virtual int availableNetworks(const std::string &name, std::vector<WlanAvailableNetwork> &networks) = 0;
    // Connect by profile; the BSSIDs narrow the access points (none: any of the SSID).
    virtual int connect(const std::string &name, const std::string &profile, const std::string &ssid,
                        const std::vector<Bssid> &bssids) = 0;

    // Driver queries: the adapter's device, then one OID read into buf (at most len bytes).
    virtual bool openDevice(const std::string &name) = 0;
    virtual int queryOid(const std::string &name, uint32_t oid, uint8_t *buf, uint32_t len,
                         uint32_t &returned) = 0;

    // Management scan trigger by adapter description; error holds the failure's text.
    virtual int triggerScan(const std::string &description, std::string &error) = 0;
};
