/*
 * Translates the WLAN client's enumerations into driver numbers and packs OID answers as bytes.
 * The mapping functions keep no state and have a fallback for unlisted values, so they cannot
 * fail. A caller builds a value first and hands it to ndis_copy_value last, which alone checks the
 * size of the caller's buffer.
 */
#include "ndis_values.h"

#include "ndis.h"

#include <algorithm>

uint32_t ndis_auth_mode(WlanAuth auth)
{
    switch (auth) {
    case WlanAuth::SharedKey: return NDIS_AUTH_SHARED;
    case WlanAuth::Wpa: return NDIS_AUTH_WPA;
    case WlanAuth::WpaPsk: return NDIS_AUTH_WPA_PSK;
    case WlanAuth::WpaNone: return NDIS_AUTH_WPA_NONE;
    case WlanAuth::Rsna: return NDIS_AUTH_WPA2;
    case WlanAuth::RsnaPsk: return NDIS_AUTH_WPA2_PSK;
    default: return NDIS_AUTH_OPEN;
    }
}

// All three WEP ciphers give one driver value, so the key length is lost here.
uint32_t ndis_encryption_status(WlanCipher cipher)
{
    switch (cipher) {
    case WlanCipher::Wep40:
    case WlanCipher::Wep104:
    case WlanCipher::Wep: return NDIS_WEP_ENABLED;
    case WlanCipher::Tkip: return NDIS_TKIP_ENABLED;
    case WlanCipher::Ccmp: return NDIS_AES_ENABLED;
    default: return NDIS_ENCRYPTION_DISABLED;
    }
}

uint32_t ndis_infrastructure_mode(WlanBssType type)
{
    switch (type) {
    case WlanBssType::Infrastructure: return NDIS_MODE_INFRASTRUCTURE;
    case WlanBssType::Independent: return NDIS_MODE_IBSS;
    default: return NDIS_MODE_AUTO_UNKNOWN;
    }
}

std::vector<uint8_t> ndis_supported_list(bool radio)
{
    std::vector<uint32_t> codes{OID_GEN_SUPPORTED_LIST, OID_GEN_LINK_SPEED};
    if (radio)
        codes.insert(codes.end(), {OID_802_11_BSSID, OID_802_11_SSID, OID_802_11_AUTHENTICATION_MODE,
                                   OID_802_11_ENCRYPTION_STATUS, OID_802_11_NETWORK_TYPE_IN_USE,
                                   OID_802_11_RSSI, OID_802_11_BSSID_LIST});
    // Four bytes per code: 8 bytes for the two generic codes, 36 for the nine of a radio.
    std::vector<uint8_t> value(codes.size() * 4);
    for (size_t i = 0; i < codes.size(); ++i)
        ndis_put32(&value[i * 4], codes[i]);
    return value;
}


// A value that does not fit is refused whole: 36 bytes for a 32-byte buffer leave buf untouched
// and returned at 0.
int ndis_copy_value(const std::vector<uint8_t> &value, uint8_t *buf, uint32_t len, uint32_t &returned)
{
    returned = 0;
    if (value.size() > len)
        return WLAN_ERR_BUFFER_TOO_SMALL;
    std::copy(value.begin(), value.end(), buf);
    returned = uint32_t(value.size());
    return WLAN_OK;
}
