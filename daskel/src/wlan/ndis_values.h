// The driver's values for what a WLAN client reports: both back-ends answer OID queries with them.
#pragma once

#include "backend.h"

#include <cstdint>
#include <vector>

uint32_t ndis_auth_mode(WlanAuth auth);
uint32_t ndis_encryption_status(WlanCipher cipher);
uint32_t ndis_infrastructure_mode(WlanBssType type);
// The supported-OID list: the generic OIDs, and the 802.11 OIDs for a radio.
std::vector<uint8_t> ndis_supported_list(bool radio);

// A BSS rate as a WLAN client lists it (500 kbit/s units, 0x8000 = basic) from its 802.11
// rate code (bit 7 = basic).
inline uint16_t wlan_rate_from_code(uint8_t code)
{
    return uint16_t((code & 0x7F) | (code & 0x80 ? 0x8000 : 0));
}

// Hands an OID's value to the caller's buffer: WLAN_OK, or WLAN_ERR_BUFFER_TOO_SMALL.
int ndis_copy_value(const std::vector<uint8_t> &value, uint8_t *buf, uint32_t len, uint32_t &returned);
