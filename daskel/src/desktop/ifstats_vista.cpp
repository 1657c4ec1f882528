/*
 * Answers WLAN questions about table interfaces through the back-end's client calls and turns the
 * client's enumerations into the AMB_ value sets. A typical call passes wirelessEntry, then asks
 * the back-end by the entry's adapter_name; while client_open_ is false the back-end is not called
 * and WLAN_ERR_INVALID_HANDLE stands for its answer. Scan listing also keeps state between calls:
 * a request with start 0 rewrites the entry's scans and the shared profile cache, and later pages
 * are counted from what it left. So start 0 has to come before other pages.
 */
#include "ifstats_vista.h"

#include "../platform.h"

#include <cstring>

// Gives one bit per PHY so that getInterfacePhyTypes can OR a whole list together. Both DSSS kinds
// share the B bit, and an unlisted PHY gives 0, which adds nothing to the mask.
uint32_t vista_phy_bits(WlanPhy phy)
{
    switch (phy) {
    case WlanPhy::Dsss:
    case WlanPhy::HrDsss: return AMB_PHY_B;
    case WlanPhy::Erp: return AMB_PHY_G;
    case WlanPhy::Ofdm: return AMB_PHY_A;
    case WlanPhy::Ht: return AMB_PHY_N;
    default: return 0;
    }
}

// An algorithm without a case gives 0, the same value the getter stores before it asks, so 0 alone
// does not tell a failure from an unlisted algorithm; the return value does.
uint32_t vista_auth_bits(WlanAuth auth)
{
    switch (auth) {
    case WlanAuth::SharedKey: return AMB_AUTH_SHARED;
    case WlanAuth::Wpa: return AMB_AUTH_WPA;
    case WlanAuth::WpaPsk: return AMB_AUTH_WPA_PSK;
    case WlanAuth::Rsna: return AMB_AUTH_WPA2;
    case WlanAuth::RsnaPsk: return AMB_AUTH_WPA2_PSK;
    default: return 0;
    }
}

// The client tells WEP key lengths apart, so there are three WEP bits here, where xp_cipher_bits
// has only one to give.
uint32_t vista_cipher_bits(WlanCipher cipher)
{
    switch (cipher) {
    case WlanCipher::Wep40: return AMB_CIPHER_WEP40;
    case WlanCipher::Wep104: return AMB_CIPHER_WEP104;
    case WlanCipher::Wep: return AMB_CIPHER_WEP;
    case WlanCipher::Tkip: return AMB_CIPHER_TKIP;
    case WlanCipher::Ccmp: return AMB_CIPHER_CCMP;
    default: return 0;
    }
}

// Unlike the other conversions, an unknown type has a value of its own, AMB_BSS_OTHER, and not 0.
uint32_t vista_bss_mode(WlanBssType type)
{
    switch (type) {
    case WlanBssType::Infrastructure: return AMB_BSS_INFRASTRUCTURE;
    case WlanBssType::Independent: return AMB_BSS_INDEPENDENT;
    default: return AMB_BSS_OTHER;
    }
}

// Moves the basic-rate flag from bit 15 to bit 7 so that a rate fits one byte. For example 0x8002
// (1 Mbit/s, basic) becomes 0x82, and 0x000C (6 Mbit/s, not basic) stays 0x0C.
uint8_t vista_rate_byte(uint16_t rate)
{
    return uint8_t((rate & 0xFF) | (rate & 0x8000 ? 0x80 : 0));
}

InterfaceStatsVista::InterfaceStatsVista(WlanBackend &backend) : InterfaceStats(backend) {}

// The range check has to come first, because the type is read from amb_if_table[index]. An index
// out of range is logged by indexInRange whatever log_type says; log_type only governs the message
// about the type.
bool InterfaceStatsVista::wirelessEntry(const char *who, uint32_t index, bool log_type)
{
    if (!indexInRange(who, index))
        return false;
    if (amb_if_table[index].type == AMB_IF_WIRELESS)
        return true;
    if (log_type)
        amb_OS_log_error("%s: Interface type (%d) not wireless\n", who, int(amb_if_table[index].type));
    return false;
}

// A closed client takes the same path as a failed call: names is left alone, the error is logged,
// and the code is returned for the caller to test against WLAN_OK.
int InterfaceStatsVista::enumWirelessInterfaces(std::vector<std::string> &names)
{
    int err = client_open_ ? backend_.enumInterfaces(names) : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK)
        amb_OS_log_error("%s: Call to WlanEnumInterfaces failed with error %d\n",
                         "InterfaceStatsVista::enumWirelessInterfaces", err);
    return err;
}

// Indexes the table without a check, so callers must have passed wirelessEntry first. It logs
// nothing and leaves any message to the getter.
int InterfaceStatsVista::queryConnection(uint32_t index, WlanConnection &connection)
{
    return client_open_ ? backend_.queryConnection(amb_if_table[index].adapter_name, connection)
                        : WLAN_ERR_INVALID_HANDLE;
}

// Decides from the client's current interface list and not from the type stored in the table,
// which is what wirelessEntry reads. A result of 0 therefore means either that the adapter is not
// listed or that the listing failed.
int InterfaceStatsVista::isInterfaceWireless(uint32_t index)
{
    const char *who = "InterfaceStatsVista::isInterfaceWireless";
    std::vector<std::string> names;
    if (!amb_if_in_range(index) || enumWirelessInterfaces(names) != WLAN_OK)
        return 0;
    for (const std::string &name : names) {
        if (name == amb_if_table[index].adapter_name) {
            amb_OS_log_error("%s: Interface(%d) is wireless \n", who, int(index));
            return 1;
        }
    }
    amb_OS_log_error("%s: Interface(%d) is not wireless \n", who, int(index));
    return 0;
}

// Success means only that the back-end accepted the scan request; the table is not touched here.
// Results arrive in it through getScanResults with start 0.
int InterfaceStatsVista::scanInterface(uint32_t index)
{
    if (!wirelessEntry("InterfaceStatsVista::scanInterface", index, true))
        return 0;
    int err = client_open_ ? backend_.scan(amb_if_table[index].adapter_name) : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK) {
        amb_OS_log_error("WlanScan operation failed with error %d\n", err);
        return 0;
    }
    return 1;
}

int InterfaceStatsVista::getScanResults(uint32_t index, uint32_t start, uint32_t end)
{
    const char *who = "InterfaceStatsVista::getScanResults";
    if (!wirelessEntry(who, index, false))
        return 0;
    // Only a request from entry 0 asks the client again. Later pages use the stored list, so the
    // entries do not shift while a caller pages through them.
    if (start != 0)
        return scanPageSize(who, index, start, end);

    if_entry &e = amb_if_table[index];
    std::vector<WlanBssEntry> bsses;
    std::vector<WlanAvailableNetwork> networks;
    int err = client_open_ ? backend_.bssList(e.adapter_name, bsses) : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK) {
        amb_OS_log_error("WlanGetNetworkBssList operation failed with error %d\n", err);
        return 0;
    }
    // No client_open_ test is needed here, since a closed client has already returned with the
    // error above.
    err = backend_.availableNetworks(e.adapter_name, networks);
    if (err != WLAN_OK) {
        amb_OS_log_error("WlanGetAvailableNetworkList operation failed with error %d\n", err);
        return 0;
    }
    amb_OS_log_error("%s: Number of BSSIDs in NetworkList  %d\n", who, int(bsses.size()));
    // Both lists have been fetched by now, so a failure of either leaves the previous scan and
    // profile cache as they were. Entries past AMB_SCAN_MAX are dropped, and the zeroing keeps
    // fields of an older, longer scan from showing through.
    e.scan_count = bsses.size() < AMB_SCAN_MAX ? uint32_t(bsses.size()) : AMB_SCAN_MAX;
    memset(e.scans, 0, sizeof e.scans);
    clearNetworkCache();

    for (uint32_t i = 0; i < e.scan_count; ++i) {
        const WlanBssEntry &b = bsses[i];
        scan_entry &s = e.scans[i];
        amb_OS_log_error("\n\nItem number: %d\n", int(i));
        memcpy(s.bssid, b.bssid.data(), 6);
        amb_log_mac("BSSID= %02x:%02x:%02x:%02x:%02x:%02x\n", s.bssid);
        // The SSID is counted bytes without a terminator, hence the clamp to the array and the
        // length given to %.*s in the log.
        s.ssid_len = b.ssid.size() < AMB_SSID_MAX ? uint32_t(b.ssid.size()) : AMB_SSID_MAX;
        memcpy(s.ssid, b.ssid.data(), s.ssid_len);
        amb_OS_log_error("SSID(%d) = %.*s\n", int(s.ssid_len), int(s.ssid_len), reinterpret_cast<const char *>(s.ssid));

        char rates[AMB_RATES_MAX * 3 + 1] = {};
        for (size_t r = 0; r < b.rates.size() && r < AMB_RATES_MAX; ++r) {
            s.rates[r] = vista_rate_byte(b.rates[r]);
            // Each rate takes three characters, and the terminator is overwritten by the next one:
            // rate 0 starts at 0, rate 1 at 3, rate 2 at 6. The extra byte of the buffer holds the
            // last terminator.
            snprintf(rates + r * 3, 4, "%02x ", s.rates[r]);
        }
        s.rate_count = b.rates.size() < AMB_RATES_MAX ? uint32_t(b.rates.size()) : AMB_RATES_MAX;
        amb_OS_log_error("Supported rates(%d): %s\n", AMB_RATES_MAX, rates);

        s.channel = amb_channel_from_frequency(b.frequency_khz);
        amb_OS_log_error("channel = %d\n", int(s.channel));
        s.rssi = b.rssi;
        amb_OS_log_error("rssi = %d\n", int(s.rssi));
        // A positive reading is not taken as a signal level and is replaced by a weak one: 20
        // becomes -95, while 0 and -60 stay as they are.
        if (s.rssi > 0) {
            s.rssi = -95;
            amb_OS_log_error("%s: Updated rssi = %d\n", who, int(s.rssi));
        }
        s.bss_mode = vista_bss_mode(b.type);
        amb_OS_log_error("bssMode %d\n", int(s.bss_mode));

        // A BSS entry carries no security flag or profile name, so both come from the first
        // available network with the same SSID. Several access points of one network thus share
        // its values. Without a match, privacy is 0 and the profile name is empty.
        const WlanAvailableNetwork *network = nullptr;
        for (const WlanAvailableNetwork &n : networks)
            if (amb_ssid_equal(reinterpret_cast<const uint8_t *>(n.ssid.data()), uint32_t(n.ssid.size()), s.ssid,
                               s.ssid_len)) {
                network = &n;
                break;
            }
        s.privacy = network && network->security_enabled ? 1 : 0;
        amb_OS_log_error("Privacy %d\n", int(s.privacy));
        addNetworkProfile(s.ssid, s.ssid_len, network ? network->profile : std::string());
        amb_OS_log_error("%s: num_network_profiles = %d\n", who, int(num_network_profiles_));
        s.capability = b.capability;
        amb_OS_log_error("capabilities 0x%x\n", unsigned(s.capability));
    }
    return scanPageSize(who, index, start, end);
}

// Copies at most AMB_SSID_MAX bytes and adds no terminator, so the caller needs the returned
// length. An empty SSID returns 0, the same as a failure.
int InterfaceStatsVista::getInterfaceSsid(uint32_t index, uint8_t *ssid)
{
    const char *who = "InterfaceStatsVista::getInterfaceSsid";
    if (!wirelessEntry(who, index, true))
        return 0;
    WlanConnection c;
    if (queryConnection(index, c) != WLAN_OK) {
        amb_OS_log_error("%s: WlanQueryInterface failed \n", who);
        return 0;
    }
    size_t n = c.ssid.size() < AMB_SSID_MAX ? c.ssid.size() : AMB_SSID_MAX;
    memcpy(ssid, c.ssid.data(), n);
    amb_OS_log_error("SSID(%d) = %.*s\n", int(n), int(n), c.ssid.c_str());
    return int(n);
}

int InterfaceStatsVista::getInterfaceBssid(uint32_t index, uint8_t *bssid)
{
    if (!wirelessEntry("InterfaceStatsVista::getInterfaceBssid", index, false))
        return 0;
    WlanConnection c;
    if (queryConnection(index, c) != WLAN_OK)
        return 0;
    memcpy(bssid, c.bssid.data(), 6);
    amb_log_mac("BSSID= %02x:%02x:%02x:%02x:%02x:%02x\n", bssid);
    return 1;
}

// The value is stored only after the query succeeded, so on failure the caller sees 0. A positive
// reading is replaced by -95, as in the scan list.
int InterfaceStatsVista::getInterfaceRssi(uint32_t index, int32_t *rssi)
{
    const char *who = "InterfaceStatsVista::getInterfaceRssi";
    *rssi = 0;
    if (!wirelessEntry(who, index, false))
        return 0;
    int32_t value = 0;
    if ((client_open_ ? backend_.queryRssi(amb_if_table[index].adapter_name, value) : WLAN_ERR_INVALID_HANDLE) != WLAN_OK)
        return 0;
    *rssi = value;
    amb_OS_log_error("%s: rssi = %d\n", who, int(value));
    if (value > 0) {
        *rssi = -95;
        amb_OS_log_error("%s: Updated rssi = %d\n", who, int(*rssi));
    }
    return 1;
}

int InterfaceStatsVista::getInterfaceAuthCipher(uint32_t index, uint32_t *auth, uint32_t *cipher)
{
    const char *who = "InterfaceStatsVista::getInterfaceAuthCipher";
    *auth = 0;
    *cipher = 0;
    if (!wirelessEntry(who, index, true))
        return 0;
    WlanConnection c;
    // One connection query supplies both values, so they describe the same connection.
    int err = queryConnection(index, c);
    if (err != WLAN_OK) {
        amb_OS_log_error("%s: WlanQueryInterface failed with error %d\n", who, err);
        return 0;
    }
    *auth = vista_auth_bits(c.auth);
    *cipher = vista_cipher_bits(c.cipher);
    amb_OS_log_error("%s: Interface(%d): authAlgorithm = 0x%x\n", who, int(index), *auth);
    amb_OS_log_error("%s: Interface(%d): cipherAlgorithm = 0x%x\n", who, int(index), *cipher);
    return 1;
}

// Reports what the adapter can do, not what it uses now: an adapter listing Erp and Ht gives
// AMB_PHY_G | AMB_PHY_N. PHYs without a bit leave the mask unchanged, and the call still succeeds.
int InterfaceStatsVista::getInterfacePhyTypes(uint32_t index, uint32_t *phy)
{
    const char *who = "InterfaceStatsVista::getInterfacePhyTypes";
    *phy = 0;
    if (!wirelessEntry(who, index, false))
        return 0;
    std::vector<WlanPhy> phys;
    int err = client_open_ ? backend_.queryPhyCapability(amb_if_table[index].adapter_name, phys) : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK) {
        amb_OS_log_error("%s: WlanGetInterfaceCapability failed with error %d\n", who, err);
        return 0;
    }
    for (WlanPhy p : phys)
        *phy |= vista_phy_bits(p);
    amb_OS_log_error("%s: Interface(%d): phytype = 0x%x\n", who, int(index), *phy);
    return 1;
}

int InterfaceStatsVista::getInterfaceVendorId(uint32_t, uint32_t *)
{
    return -1;
}

int InterfaceStatsVista::doConnectToAP(uint32_t index, const uint8_t (*bssids)[6], uint32_t count, const uint8_t *ssid,
                                       uint32_t ssid_len)
{
    const char *who = "InterfaceStatsVista::doConnectToAP";
    if (!wirelessEntry(who, index, true))
        return 0;
    // The length is clamped before anything uses it, so the target name, the log and the profile
    // lookup all work on the same bytes.
    ssid_len = ssid_len < AMB_SSID_MAX ? ssid_len : AMB_SSID_MAX;
    std::string target(reinterpret_cast<const char *>(ssid), ssid_len);
    amb_OS_log_error("SSID(%d) = %s\n", int(ssid_len), target.c_str());
    count = count < AMB_CONNECT_BSSIDS ? count : AMB_CONNECT_BSSIDS;
    std::vector<Bssid> list;
    // bssids may be null, which leaves the list empty whatever count says. Addresses past
    // AMB_CONNECT_BSSIDS are dropped.
    for (uint32_t i = 0; bssids && i < count; ++i) {
        Bssid b;
        memcpy(b.data(), bssids[i], 6);
        list.push_back(b);
    }
    static const uint8_t no_bssid[6] = {};
    amb_log_mac("BSSID= %02x:%02x:%02x:%02x:%02x:%02x\n", bssids ? bssids[0] : no_bssid);
    std::string profile;
    // A missing profile does not stop the connection: the back-end is then called with whatever
    // the lookup left in profile, together with the SSID.
    if (getProfileName(ssid, ssid_len, profile))
        amb_OS_log_error("%s: profileName = %s\n", who, profile.c_str());
    int err = client_open_ ? backend_.connect(amb_if_table[index].adapter_name, profile, target, list)
                           : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK) {
        amb_OS_log_error("%s: WlanConnect failed with error %d\n", who, err);
        return 0;
    }
    return 1;
}
