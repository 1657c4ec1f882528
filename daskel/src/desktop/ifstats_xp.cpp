/*
 * Answers the same WLAN questions by reading driver OIDs with getOidValue and decoding the raw
 * little records it returns. Single values go through queryWord, while the scan list is walked
 * record by record by readBssRecord, which fills the table's scans and the shared profile cache.
 * As in the client variant, a request with start 0 refreshes that state and later pages only count
 * it, so start 0 has to come first. Two operations do not use OIDs: a scan is triggered through
 * wmiWlanInterface, and connecting goes through the back-end and needs the client open.
 */
#include "ifstats_xp.h"

#include "../platform.h"
#include "../wlan/ndis.h"
#include "wmi_wlan.h"

#include <cstring>
#include <memory>

// Gives the same AMB_AUTH_ bits as vista_auth_bits, so callers need not know which variant is
// running. A mode without a case gives 0.
uint32_t xp_auth_bits(uint32_t mode)
{
    switch (mode) {
    case NDIS_AUTH_SHARED: return AMB_AUTH_SHARED;
    case NDIS_AUTH_WPA: return AMB_AUTH_WPA;
    case NDIS_AUTH_WPA_PSK: return AMB_AUTH_WPA_PSK;
    case NDIS_AUTH_WPA2: return AMB_AUTH_WPA2;
    case NDIS_AUTH_WPA2_PSK: return AMB_AUTH_WPA2_PSK;
    default: return 0;
    }
}

// The status names no WEP key length, so WEP is reported by the general bit only. A status other
// than the three enabled ones gives 0.
uint32_t xp_cipher_bits(uint32_t status)
{
    switch (status) {
    case NDIS_WEP_ENABLED: return AMB_CIPHER_WEP;
    case NDIS_TKIP_ENABLED: return AMB_CIPHER_TKIP;
    case NDIS_AES_ENABLED: return AMB_CIPHER_CCMP;
    default: return 0;
    }
}

// A mode that is neither of the two becomes AMB_BSS_OTHER, not 0.
uint32_t xp_bss_mode(uint32_t mode)
{
    switch (mode) {
    case NDIS_MODE_INFRASTRUCTURE: return AMB_BSS_INFRASTRUCTURE;
    case NDIS_MODE_IBSS: return AMB_BSS_INDEPENDENT;
    default: return AMB_BSS_OTHER;
    }
}

InterfaceStatsXP::InterfaceStatsXP(WlanBackend &backend) : InterfaceStats(backend) {}

// The range check comes first because the entry is read right after it. The message argument
// changes only the wording of the log line; the answer depends on the index and the type alone.
bool InterfaceStatsXP::wirelessEntry(const char *who, uint32_t index, NotWireless message)
{
    if (!indexInRange(who, index))
        return false;
    const if_entry &e = amb_if_table[index];
    if (e.type == AMB_IF_WIRELESS)
        return true;
    switch (message) {
    case TYPE_NOT_WIRELESS:
        amb_OS_log_error("%s: Interface type (%d) not wireless\n", who, int(e.type));
        break;
    case INDEX_NOT_WIRELESS:
        amb_OS_log_error("%s: Interface (%d) is not wireless\n", who, int(index));
        break;
    case INDEX_TYPE_NOT_WIRELESS:
        amb_OS_log_error("%s: Interface (%d) type (%d) not wireless\n", who, int(index), int(e.type));
        break;
    }
    return false;
}

// Reads a four-byte OID value. An answer shorter than four bytes counts as a failure, and value is
// written only on success, so a getter that zeroed its out value beforehand still holds 0 after a
// failed query.
bool InterfaceStatsXP::queryWord(uint32_t index, uint32_t oid, uint32_t *value)
{
    uint8_t buf[4] = {};
    uint32_t returned = 0;
    if (!getOidValue(index, oid, buf, sizeof buf, &returned) || returned < 4)
        return false;
    *value = ndis_get32(buf);
    return true;
}

// Asks the driver which OIDs it supports and takes support for OID_802_11_BSSID as the sign of a
// wireless adapter. The type stored in the table is not consulted. A failed query gives 0, just
// like a wired adapter.
int InterfaceStatsXP::isInterfaceWireless(uint32_t index)
{
    const char *who = "InterfaceStatsXP::isInterfaceWireless";
    if (!indexInRange(who, index))
        return 0;
    // Room for 1024 OIDs of four bytes each.
    std::vector<uint8_t> list(4096, 0);
    uint32_t returned = 0;
    if (!getOidValue(index, OID_GEN_SUPPORTED_LIST, list.data(), uint32_t(list.size()), &returned)) {
        amb_OS_log_error("%s: Error in DeviceIoControl with error %d\n", who, last_error_);
        return 0;
    }
    // The bound i + 4 <= returned skips a trailing partial word: with 10 bytes returned, the words
    // at 0 and 4 are read and the last two bytes are not.
    for (uint32_t i = 0; i + 4 <= returned; i += 4) {
        if (ndis_get32(&list[i]) == OID_802_11_BSSID) {
            amb_OS_log_error("%s: Interface(%d) is wireless \n", who, int(index));
            return 1;
        }
    }
    amb_OS_log_error("%s: Interface(%d) is not wireless \n", who, int(index));
    return 0;
}

int InterfaceStatsXP::scanInterface(uint32_t index)
{
    const char *who = "InterfaceStatsXP::scanInterface";
    if (!wirelessEntry(who, index, INDEX_TYPE_NOT_WIRELESS))
        return 0;
    auto wmi = std::make_unique<wmiWlanInterface>(backend_);
    // The management interface is given the adapter's description, where the back-end calls take
    // adapter_name. The helper object lives only for this one request.
    if (!wmi->scanNetworks(amb_if_table[index].description)) {
        amb_OS_log_error("%s: failed to scan interface %s\n", who, amb_if_table[index].description);
        return 0;
    }
    return 1;
}

// Decodes the record at r into scan slot i and gives false, with nothing written, when the record
// does not fit. The caller must have zeroed the slots and cleared the profile cache, since fields
// are filled in place and the profile is added to the cache.
bool InterfaceStatsXP::readBssRecord(uint32_t index, uint32_t i, const uint8_t *r, uint32_t available)
{
    using namespace ndis_bss;
    if (available < MIN_SIZE)
        return false;
    // The record's own length must cover the fixed part and stay within the bytes left. The caller
    // advances by this same length, so the lower bound also keeps its walk moving forward and the
    // upper bound keeps it inside the returned data.
    uint32_t length = ndis_get32(r + LENGTH);
    if (length < MIN_SIZE || length > available)
        return false;
    const char *who = "InterfaceStatsXP::getScanResults";
    scan_entry &s = amb_if_table[index].scans[i];
    amb_OS_log_error("\n\nItem number: %d\n", int(i));
    memcpy(s.bssid, r + MAC, 6);
    amb_log_mac("BSSID= %02x:%02x:%02x:%02x:%02x:%02x\n", s.bssid);
    uint32_t ssid_len = ndis_get32(r + SSID);
    // The length comes from the driver, so it is clamped before it sizes the copy. The name bytes
    // follow the four-byte length.
    s.ssid_len = ssid_len < AMB_SSID_MAX ? ssid_len : AMB_SSID_MAX;
    memcpy(s.ssid, r + SSID + 4, s.ssid_len);
    amb_OS_log_error("SSID(%d) = %.*s\n", int(s.ssid_len), int(s.ssid_len), reinterpret_cast<const char *>(s.ssid));

    memcpy(s.rates, r + RATES, AMB_RATES_MAX);
    s.rate_count = 0;
    // The rate array has a fixed size and unused places are 0, so the count stops at the first
    // zero byte: 82 84 8b 96 00 gives 4. A full array has no zero, which is why the index is
    // tested first.
    while (s.rate_count < AMB_RATES_MAX && s.rates[s.rate_count] != 0)
        ++s.rate_count;
    char rates[AMB_RATES_MAX * 3 + 1] = {};
    for (uint32_t k = 0; k < s.rate_count; ++k)
        snprintf(rates + k * 3, 4, "%02x ", s.rates[k]);
    amb_OS_log_error("Supported rates(%d): %s\n", int(s.rate_count), rates);

    s.channel = amb_channel_from_frequency(ndis_get32(r + DS_CONFIG_KHZ));
    amb_OS_log_error("channel = %d\n", int(s.channel));
    s.rssi = int32_t(ndis_get32(r + RSSI));
    amb_OS_log_error("rssi = %d\n", int(s.rssi));
    // The same replacement as in getInterfaceRssi, so list and current connection agree: a reading
    // of 20 becomes -95, and 0 or below is kept.
    if (s.rssi > 0) {
        s.rssi = -95;
        amb_OS_log_error("%s: Updated rssi = %d\n", who, int(s.rssi));
    }
    s.bss_mode = xp_bss_mode(ndis_get32(r + INFRASTRUCTURE));
    amb_OS_log_error("bssMode %d\n", int(s.bss_mode));
    s.privacy = ndis_get32(r + PRIVACY) != 0 ? 1 : 0;
    amb_OS_log_error("Privacy %d\n", int(s.privacy));
    // The OID record holds no profile name, so the SSID itself is entered as the name of the
    // profile.
    addNetworkProfile(s.ssid, s.ssid_len, std::string(reinterpret_cast<const char *>(s.ssid), s.ssid_len));
    amb_OS_log_error("%s: num_network_profiles = %d\n", who, int(num_network_profiles_));
    // The capability word is part of the fixed fields ahead of the information elements. When the
    // record reports fewer bytes than those take, capability stays at the 0 the caller's memset
    // put there.
    if (ndis_get32(r + IE_LENGTH) >= FIXED_IES)
        s.capability = ndis_get16(r + CAPABILITY);
    amb_OS_log_error("capabilities 0x%x\n", unsigned(s.capability));
    return true;
}

// Checks the index but not the entry's type; for other adapters the result depends on whether the
// driver answers the list query.
int InterfaceStatsXP::getScanResults(uint32_t index, uint32_t start, uint32_t end)
{
    const char *who = "InterfaceStatsXP::getScanResults";
    if (!indexInRange(who, index))
        return 0;
    // Later pages are counted over the stored scan, so paging does not query the driver again.
    if (start != 0)
        return scanPageSize(who, index, start, end);

    std::vector<uint8_t> list(NDIS_BSSID_LIST_MAX, 0);
    uint32_t returned = 0;
    if (!getOidValue(index, OID_802_11_BSSID_LIST, list.data(), uint32_t(list.size()), &returned)) {
        amb_OS_log_error("%s: Failed to read Scan data \n", who);
        return 0;
    }
    // The list starts with a four-byte record count. An answer too short to hold it counts as an
    // empty list, which still clears the old scan.
    uint32_t items = returned >= 4 ? ndis_get32(list.data()) : 0;
    amb_OS_log_error("Number of entries = %d\n", int(items));
    amb_OS_log_error("Number of bytes returned = %d\n", int(returned));
    amb_OS_log_error("%s: Number of BSSIDs in NetworkList  %d\n", who, int(items));
    if_entry &e = amb_if_table[index];
    uint32_t wanted = items < AMB_SCAN_MAX ? items : AMB_SCAN_MAX;
    // Done only after the driver has answered, so a failed query leaves the earlier scan and
    // profiles in place.
    memset(e.scans, 0, sizeof e.scans);
    clearNetworkCache();
    // Records beyond the returned bytes are never read; the count is what was read.
    uint32_t read = 0;
    // Records start after the count and follow each other by their own lengths: lengths 128 and
    // 140 put them at offsets 4 and 132, and the walk would go on at 272. If 272 bytes were
    // returned it ends there with two records, even when the count said three.
    for (uint32_t offset = 4; read < wanted && offset < returned; ++read) {
        if (!readBssRecord(index, read, list.data() + offset, returned - offset))
            break;
        // Reached only after readBssRecord accepted this length, so the step is neither zero nor
        // past the returned bytes.
        offset += ndis_get32(list.data() + offset);
    }
    e.scan_count = read;
    return scanPageSize(who, index, start, end);
}

int InterfaceStatsXP::getInterfaceSsid(uint32_t index, uint8_t *ssid)
{
    const char *who = "InterfaceStatsXP::getInterfaceSsid";
    if (!wirelessEntry(who, index, TYPE_NOT_WIRELESS))
        return 0;
    uint8_t record[NDIS_SSID_SIZE] = {};
    uint32_t returned = 0;
    // Four bytes are the least that can hold the length. The record starts zeroed, so name bytes
    // the driver did not fill are copied as zeros.
    if (!getOidValue(index, OID_802_11_SSID, record, sizeof record, &returned) || returned < 4) {
        amb_OS_log_error("%s: Failed to read SSID with error %d\n", who, last_error_);
        return 0;
    }
    // The result is the clamped length, and the copy has no terminator. A length of 0 looks the
    // same to the caller as a failure.
    uint32_t n = ndis_get32(record);
    n = n < AMB_SSID_MAX ? n : AMB_SSID_MAX;
    memcpy(ssid, record + 4, n);
    amb_OS_log_error("SSID = %.*s\n", int(n), reinterpret_cast<const char *>(record + 4));
    return int(n);
}

int InterfaceStatsXP::getInterfaceBssid(uint32_t index, uint8_t *bssid)
{
    const char *who = "InterfaceStatsXP::getInterfaceBssid";
    if (!wirelessEntry(who, index, TYPE_NOT_WIRELESS))
        return 0;
    uint8_t value[6] = {};
    uint32_t returned = 0;
    // Reads into a local buffer first, so a short or failed answer leaves the caller's bssid
    // untouched.
    if (!getOidValue(index, OID_802_11_BSSID, value, sizeof value, &returned) || returned < 6) {
        amb_OS_log_error("%s: Failed to read BSSID\n", who);
        return 0;
    }
    memcpy(bssid, value, 6);
    amb_log_mac("bssid = %02x:%02x:%02x:%02x:%02x:%02x\n", bssid);
    return 1;
}

int InterfaceStatsXP::getInterfaceRssi(uint32_t index, int32_t *rssi)
{
    const char *who = "InterfaceStatsXP::getInterfaceRssi";
    *rssi = 0;
    if (!wirelessEntry(who, index, INDEX_NOT_WIRELESS))
        return 0;
    uint32_t value = 0;
    if (!queryWord(index, OID_802_11_RSSI, &value)) {
        amb_OS_log_error("%s: Failed to read rssi \n", who);
        return 0;
    }
    *rssi = int32_t(value);
    amb_OS_log_error("%s: rssi = %d\n", who, int(*rssi));
    if (*rssi > 0) {
        *rssi = -95;
        amb_OS_log_error("%s: Updated rssi = %d\n", who, int(*rssi));
    }
    return 1;
}

// Takes two separate driver queries. If the second fails, the call returns 0 with auth already
// set, so callers must go by the return value and not by the out values.
int InterfaceStatsXP::getInterfaceAuthCipher(uint32_t index, uint32_t *auth, uint32_t *cipher)
{
    const char *who = "InterfaceStatsXP::getInterfaceAuthCipher";
    *auth = 0;
    *cipher = 0;
    if (!wirelessEntry(who, index, TYPE_NOT_WIRELESS))
        return 0;
    uint32_t value = 0;
    if (!queryWord(index, OID_802_11_AUTHENTICATION_MODE, &value)) {
        amb_OS_log_error("%s: Error while reading Authentication mode\n", who);
        return 0;
    }
    *auth = xp_auth_bits(value);
    amb_OS_log_error("%s: Interface(%d): authAlgorithm = 0x%x\n", who, int(index), *auth);
    if (!queryWord(index, OID_802_11_ENCRYPTION_STATUS, &value)) {
        amb_OS_log_error("%s: Error while reading encryption status\n", who);
        return 0;
    }
    *cipher = xp_cipher_bits(value);
    amb_OS_log_error("%s: Interface(%d): cipherAlgorithm = 0x%x\n", who, int(index), *cipher);
    return 1;
}

// The driver's network type in use itself (0 FH, 1 DS, 2 OFDM 5 GHz, 3 OFDM 2.4 GHz, 4 automatic).
int InterfaceStatsXP::getInterfacePhyTypes(uint32_t index, uint32_t *phy)
{
    const char *who = "InterfaceStatsXP::getInterfacePhyTypes";
    *phy = 0;
    if (!wirelessEntry(who, index, INDEX_NOT_WIRELESS))
        return 0;
    // The raw number is passed on, whereas the client variant returns a mask of AMB_PHY_ bits;
    // callers must not read one as the other.
    if (!queryWord(index, OID_802_11_NETWORK_TYPE_IN_USE, phy)) {
        amb_OS_log_error("%s: Failed to read phyType\n", who);
        return 0;
    }
    amb_OS_log_error("%s: phyType = %d\n", who, int(*phy));
    return 1;
}

// Works on wired adapters too, since only the index is checked and the OID is a general one, not
// an 802.11 one.
int InterfaceStatsXP::getInterfaceVendorId(uint32_t index, uint32_t *vendor)
{
    const char *who = "InterfaceStatsXP::getInterfaceVendorId";
    *vendor = 0;
    if (!indexInRange(who, index))
        return 0;
    if (!queryWord(index, OID_GEN_VENDOR_ID, vendor)) {
        amb_OS_log_error("%s: Error in DeviceIoControl with error %d\n", who, last_error_);
        return 0;
    }
    amb_OS_log_error("%s: vendorId = 0x%x\n", who, *vendor);
    return 1;
}

// The BSSID list and its count are ignored, and the back-end gets an empty list, so the target is
// given by SSID and profile only.
int InterfaceStatsXP::doConnectToAP(uint32_t index, const uint8_t (*)[6], uint32_t, const uint8_t *ssid,
                                    uint32_t ssid_len)
{
    const char *who = "InterfaceStatsXP::doConnectToAP";
    if (!wirelessEntry(who, index, TYPE_NOT_WIRELESS))
        return 0;
    ssid_len = ssid_len < AMB_SSID_MAX ? ssid_len : AMB_SSID_MAX;
    std::string target(reinterpret_cast<const char *>(ssid), ssid_len);
    amb_OS_log_error("SSID(%d) = %s\n", int(ssid_len), target.c_str());
    std::string profile;
    // A failed lookup only skips the log line; the connection is still tried with profile as the
    // lookup left it.
    if (getProfileName(ssid, ssid_len, profile))
        amb_OS_log_error("%s: profileName = %s\n", who, profile.c_str());
    int err = client_open_ ? backend_.connect(amb_if_table[index].adapter_name, profile, target, {})
                           : WLAN_ERR_INVALID_HANDLE;
    if (err != WLAN_OK) {
        amb_OS_log_error("%s: WlanConnect failed with error %d\n", who, err);
        return 0;
    }
    return 1;
}
