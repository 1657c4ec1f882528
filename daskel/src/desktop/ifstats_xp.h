// The interface layer over driver OID queries: wireless by the supported-OID list, the
// association and the BSSID list read as 802.11 OIDs, scans through the management trigger,
// connects by profile.
#pragma once

#include "ifstats.h"

class InterfaceStatsXP final : public InterfaceStats
{
public:
    explicit InterfaceStatsXP(WlanBackend &backend);

    int isInterfaceWireless(uint32_t index) override;
    int scanInterface(uint32_t index) override;
    int getScanResults(uint32_t index, uint32_t start, uint32_t end) override;
    int getInterfaceSsid(uint32_t index, uint8_t *ssid) override;
    int getInterfaceBssid(uint32_t index, uint8_t *bssid) override;
    int getInterfaceRssi(uint32_t index, int32_t *rssi) override;
    int getInterfaceAuthCipher(uint32_t index, uint32_t *auth, uint32_t *cipher) override;
    int getInterfacePhyTypes(uint32_t index, uint32_t *phy) override;
    int getInterfaceVendorId(uint32_t index, uint32_t *vendor) override;
    int doConnectToAP(uint32_t index, const uint8_t (*bssids)[6], uint32_t count, const uint8_t *ssid,
                      uint32_t ssid_len) override;

private:
    // Range check (logged) and the wireless check with the getter's own message.
    enum NotWireless { TYPE_NOT_WIRELESS, INDEX_NOT_WIRELESS, INDEX_TYPE_NOT_WIRELESS };
    bool wirelessEntry(const char *who, uint32_t index, NotWireless message);
    // One 32-bit OID value.
    bool queryWord(uint32_t index, uint32_t oid, uint32_t *value);
    // Fills scan entry i from one BSSID record; false when the record is cut short.
    bool readBssRecord(uint32_t index, uint32_t i, const uint8_t *record, uint32_t available);
};

// The driver's values in the layer's value sets.
uint32_t xp_auth_bits(uint32_t ndis_auth_mode);
uint32_t xp_cipher_bits(uint32_t ndis_encryption_status);
uint32_t xp_bss_mode(uint32_t ndis_infrastructure_mode);
