// The interface layer over the WLAN client calls: interface list, current connection, BSS
// list with the available networks, connect by profile.
#pragma once

#include "ifstats.h"

class InterfaceStatsVista final : public InterfaceStats
{
public:
    explicit InterfaceStatsVista(WlanBackend &backend);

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
    // Range and wireless checks of a getter; the messages only where the getter logs them.
    bool wirelessEntry(const char *who, uint32_t index, bool log_type);
    int enumWirelessInterfaces(std::vector<std::string> &names);
    int queryConnection(uint32_t index, WlanConnection &connection);
};

// The client's values in the layer's value sets.
uint32_t vista_phy_bits(WlanPhy phy);
uint32_t vista_auth_bits(WlanAuth auth);
uint32_t vista_cipher_bits(WlanCipher cipher);
uint32_t vista_bss_mode(WlanBssType type);
// Rate byte of one rate of a BSS rate set (500 kbit/s units, top bit = basic rate).
uint8_t vista_rate_byte(uint16_t rate);
