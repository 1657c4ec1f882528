// The interface statistics layer: fills and watches the interface table (iftable.h) from the
// machine's adapter listing and the adapters' drivers, and leaves the WLAN questions to one
// of two variants over the WLAN back-end: InterfaceStatsVista (client calls) and
// InterfaceStatsXP (driver OIDs and the management scan trigger).
// Operations return 1 on success and 0 on failure, zero their out values first and refuse
// an interface index outside 1 to the interface count.
#pragma once

#include "../iftable.h"
#include "../netadapters.h"
#include "../wlan/backend.h"

#include <cstdint>
#include <string>
#include <vector>

class InterfaceStats
{
public:
    explicit InterfaceStats(WlanBackend &backend);
    virtual ~InterfaceStats();
    InterfaceStats(const InterfaceStats &) = delete;
    InterfaceStats &operator=(const InterfaceStats &) = delete;

    virtual int enumerateAllInterfaces();
    virtual int freeInterfaceTable();
    virtual int isInterfaceWireless(uint32_t index) = 0;
    virtual int scanInterface(uint32_t index) = 0;
    // Entries in the page from start to end (the last entry at most); 0 on failure.
    virtual int getScanResults(uint32_t index, uint32_t start, uint32_t end) = 0;
    // The SSID's length (0 on failure); ssid has room for 32 bytes.
    virtual int getInterfaceSsid(uint32_t index, uint8_t *ssid) = 0;
    virtual int getInterfaceBssid(uint32_t index, uint8_t *bssid) = 0;
    virtual int getInterfaceRssi(uint32_t index, int32_t *rssi) = 0;
    virtual int getInterfaceAuthCipher(uint32_t index, uint32_t *auth, uint32_t *cipher) = 0;
    virtual int getInterfacePhyTypes(uint32_t index, uint32_t *phy) = 0;
    virtual int getInterfaceVendorId(uint32_t index, uint32_t *vendor) = 0;
    virtual int doConnectToAP(uint32_t index, const uint8_t (*bssids)[6], uint32_t count, const uint8_t *ssid,
                              uint32_t ssid_len) = 0;

    int getWlanIfL2Info(uint32_t index);
    int getIfL3Info(uint32_t index, uint32_t *state, addr_record *addr);
    int getInterfaceLinkSpeed(uint32_t index, uint32_t *kbps);
    int getOidValue(uint32_t index, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t *returned);
    int getProfileName(const uint8_t *ssid, uint32_t ssid_len, std::string &profile);
    int checkAllIfChanges();

protected:
    static constexpr int NETWORK_CACHE_SIZE = 64;
    struct network_profile {
        uint8_t ssid[AMB_SSID_MAX];
        uint32_t ssid_len;
        std::string profile_name;
    };

    // The page of a scan request over the scan count the table now holds.
    int scanPageSize(const char *who, uint32_t index, uint32_t start, uint32_t end);
    void clearNetworkCache();
    void addNetworkProfile(const uint8_t *ssid, uint32_t ssid_len, const std::string &profile);
    // Out of range: logs "if_index > numIfs" with who and gives false.
    bool indexInRange(const char *who, uint32_t index);

    WlanBackend &backend_;
    bool client_open_ = false;
    int last_error_ = 0;  // the driver's error of the last failed getOidValue
    network_profile network_cache_[NETWORK_CACHE_SIZE];
    uint32_t num_network_profiles_ = 0;
    uint32_t last_if_count_ = 0;

private:
    int checkAllWlanIfChanges();
    int checkAllEnetIfChanges();
    uint32_t checkWlanIfL2Change(uint32_t index, bool *changed);
    uint32_t checkENETIfL2Change(uint32_t index, const std::vector<NetAdapter> &rows, bool *changed);
    // The network-layer half of a check: a changed state (or a changed link-layer state) adds
    // a record.
    void checkIfL3Change(const char *who, uint32_t index, uint32_t l2, bool l2_changed, bool wireless);
    // Records a change of the interface's states in its ring; wireless fields when asked.
    void recordChange(const char *who, uint32_t index, uint32_t l2, uint32_t l3, const addr_record &addr,
                      bool wireless);
    void updateActiveInterfaces(uint32_t index, uint32_t l3);
    void addInterface(const NetAdapter &adapter);
    void classifyInterfaces();
    void openAdapterDevice(uint32_t index);
    void closeAdapterDevices();
    void releaseTable();
};

// Interface table log helpers shared by the variants.
void amb_log_mac(const char *format, const uint8_t *mac);
