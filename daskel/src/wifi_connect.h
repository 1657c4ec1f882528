// WiFi connect and disconnect of one wireless interface, the connect time-out with its
// retries, and the fallback network each interface returns to.
#pragma once

#include "control.h"

#include <cstdint>

// WiFi connect request payload, as the agent reads it.
namespace connect_req {
constexpr int INDEX = 0;
constexpr int FLAG = 4;
constexpr int TYPE = 8;
constexpr int SSID = 12;
constexpr int SSID_LEN = 44;
constexpr int BSSIDS = 48;
constexpr int BSSID_COUNT = 144;
constexpr int RSSI = 148;
constexpr int TIMEOUT = 152;
constexpr int ATTEMPTS = 156;
constexpr int MIN_SIZE = 160;
}  // namespace connect_req

// The requests past their payload and index checks: each answers the request.
int amb_wifi_connect(const amb_request &r, uint32_t index);
int amb_wifi_disconnect(const amb_request &r, uint32_t index);
// CONNECT_TIMEOUT of the interface: connected, another attempt, or the end of the attempts.
void amb_connect_timeout(uint32_t index);
// At reservation: the network each wireless interface is on now becomes its fallback.
void amb_save_fallback_networks();
