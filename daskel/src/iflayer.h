// The interface layer as the common code calls it, beside the table operations that
// platform.h declares. Each platform gives these: the desktop forwards them to its layer
// object (each returns 0 without one), the handheld answers them with fixed results.
#pragma once

#include <cstdint>

int amb_OS_getInterfaceBssid(uint32_t index, uint8_t *bssid);
// The current SSID's length (0 when there is none); ssid has room for 32 bytes.
int amb_OS_getInterfaceSsid(uint32_t index, uint8_t *ssid);
int amb_OS_connectToAP(uint32_t index, const uint8_t (*bssids)[6], uint32_t count, const uint8_t *ssid,
                       uint32_t ssid_len);
int amb_OS_scanInterface(uint32_t index);
// Entries in the requested page of the interface's scan table (fetched anew for start 0).
int amb_OS_getScanResults(uint32_t index, uint32_t start, uint32_t end);
int amb_OS_getOidValue(uint32_t index, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t *returned);
int amb_OS_getInterfaceLinkSpeed(uint32_t index, uint32_t *kbps);
// Refreshes the WLAN fields of a wireless interface's entry.
int amb_OS_getInterfaceWlanStats(uint32_t index);
// Arms the once-a-second change poll of the interface table (after the timer pool was reset).
void amb_OS_armInterfacePoll();
