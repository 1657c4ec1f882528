// Driver OID codes, their values and the byte layout of the BSSID list that the radio's
// driver returns; values lie in the machine's byte order, as a driver hands them over.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t OID_GEN_SUPPORTED_LIST = 0x00010101;
constexpr uint32_t OID_GEN_LINK_SPEED = 0x00010107;  // units of 100 bit/s
constexpr uint32_t OID_GEN_VENDOR_ID = 0x0001010C;
constexpr uint32_t OID_802_11_BSSID = 0x0D010101;
constexpr uint32_t OID_802_11_SSID = 0x0D010102;
constexpr uint32_t OID_802_11_AUTHENTICATION_MODE = 0x0D010118;
constexpr uint32_t OID_802_11_ENCRYPTION_STATUS = 0x0D01011B;
constexpr uint32_t OID_802_11_NETWORK_TYPE_IN_USE = 0x0D010204;
constexpr uint32_t OID_802_11_RSSI = 0x0D010206;
constexpr uint32_t OID_802_11_BSSID_LIST = 0x0D010217;

enum NdisAuthMode : uint32_t {
    NDIS_AUTH_OPEN = 0, NDIS_AUTH_SHARED = 1, NDIS_AUTH_AUTO_SWITCH = 2, NDIS_AUTH_WPA = 3,
    NDIS_AUTH_WPA_PSK = 4, NDIS_AUTH_WPA_NONE = 5, NDIS_AUTH_WPA2 = 6, NDIS_AUTH_WPA2_PSK = 7,
};
enum NdisEncryption : uint32_t {
    NDIS_WEP_ENABLED = 0, NDIS_ENCRYPTION_DISABLED = 1, NDIS_WEP_KEY_ABSENT = 2, NDIS_WEP_NOT_SUPPORTED = 3,
    NDIS_TKIP_ENABLED = 4, NDIS_TKIP_KEY_ABSENT = 5, NDIS_AES_ENABLED = 6, NDIS_AES_KEY_ABSENT = 7,
};
enum NdisNetworkType : uint32_t {
    NDIS_NET_FH = 0, NDIS_NET_DS = 1, NDIS_NET_OFDM5 = 2, NDIS_NET_OFDM24 = 3, NDIS_NET_AUTOMODE = 4,
};
enum NdisInfrastructure : uint32_t { NDIS_MODE_IBSS = 0, NDIS_MODE_INFRASTRUCTURE = 1, NDIS_MODE_AUTO_UNKNOWN = 2 };

// SSID value: 32-bit length, then 32 bytes.
constexpr uint32_t NDIS_SSID_SIZE = 36;

// BSSID list: a 32-bit number of records, then the records one after the other, each
// beginning with its own 32-bit length. Offsets within one record:
namespace ndis_bss {
constexpr uint32_t LENGTH = 0;
constexpr uint32_t MAC = 4;            // 6 bytes, then 2 reserved
constexpr uint32_t SSID = 12;          // SSID value (36 bytes)
constexpr uint32_t PRIVACY = 48;
constexpr uint32_t RSSI = 52;          // signed, dBm
constexpr uint32_t NETWORK_TYPE = 56;
constexpr uint32_t CONFIG_LENGTH = 60;  // configuration block of 32 bytes
constexpr uint32_t BEACON_PERIOD = 64;
constexpr uint32_t ATIM_WINDOW = 68;
constexpr uint32_t DS_CONFIG_KHZ = 72;
constexpr uint32_t INFRASTRUCTURE = 92;
constexpr uint32_t RATES = 96;         // 16 rate bytes
constexpr uint32_t IE_LENGTH = 112;
constexpr uint32_t IES = 116;          // fixed elements: time stamp (8), beacon interval (2), capability (2)
constexpr uint32_t FIXED_IES = 12;
constexpr uint32_t CAPABILITY = IES + 10;
constexpr uint32_t MIN_SIZE = IES + FIXED_IES;
}  // namespace ndis_bss

constexpr uint32_t NDIS_BSSID_LIST_MAX = 131072;

inline uint32_t ndis_get32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline void ndis_put32(uint8_t *p, uint32_t v)
{
    memcpy(p, &v, 4);
}

inline uint16_t ndis_get16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
