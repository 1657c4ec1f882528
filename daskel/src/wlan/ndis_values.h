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
