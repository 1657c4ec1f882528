// The WLAN back-end of this machine: the simulated radio of DASKEL_WLAN_SIM for everything
// WLAN, and the real interfaces' drivers (link speed from /sys/class/net) for the generic
// driver queries. Without the file there is no WLAN client: every interface is wired.
//
// Driver values that the radio description gives (unless an "oid" line sets them):
//   link speed: link-speed, else 54000 kbit/s for a radio and 1000000 for a virtual wired
//   adapter, else the real interface's speed; the supported-OID list names the 802.11 OIDs
//   for a radio only; the network type in use is 1 (DS) for a b-only radio, 2 (OFDM 5 GHz)
//   for one with a but neither b nor g, else 3 (OFDM 2.4 GHz).
#pragma once

#include "backend.h"

struct SimAdapter;
struct SimBss;

class SimWlanBackend : public WlanBackend
{
public:
    int openClient() override;
    int enumInterfaces(std::vector<std::string> &names) override;
    int queryState(const std::string &name, WlanIfState &state) override;
    int queryConnection(const std::string &name, WlanConnection &connection) override;
    int queryRssi(const std::string &name, int32_t &rssi) override;
    int queryPhyCapability(const std::string &name, std::vector<WlanPhy> &phys) override;
    int scan(const std::string &name) override;
    int bssList(const std::string &name, std::vector<WlanBssEntry> &entries) override;
    int availableNetworks(const std::string &name, std::vector<WlanAvailableNetwork> &networks) override;
    int connect(const std::string &name, const std::string &profile, const std::string &ssid,
                const std::vector<Bssid> &bssids) override;
    bool openDevice(const std::string &name) override;
    int queryOid(const std::string &name, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t &returned) override;
    int triggerScan(const std::string &description, std::string &error) override;

private:
    // The radio adapter of that name, or nullptr (no file, not described, or wired).
    SimAdapter *radio(const std::string &name);
};

// The driver's value of one OID for a described radio (the synthesised records; a BSSID list
// is cut to the records that fit in limit bytes); false when the driver does not support the
// OID or the radio cannot answer it now.
bool sim_radio_oid(const SimAdapter &radio, uint32_t oid, uint32_t limit, std::vector<uint8_t> &value);
// The driver's BSSID list for these BSSes, cut to the records that fit in limit bytes.
std::vector<uint8_t> sim_bssid_list(const std::vector<SimBss> &bsses, uint32_t limit);
