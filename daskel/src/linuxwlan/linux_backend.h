// The WLAN back-end over this machine's real radios: what is measured comes from the kernel
// (nl80211), connects and profiles from NetworkManager (its saved WiFi connections are the
// profiles). Interfaces are named by their kernel names; a radio that is unplugged is no
// longer found and its queries fail. Driver OID queries are answered from the same values
// where Linux has an equivalent; other OIDs fail as an unsupported driver query.
//
// Without CAP_NET_ADMIN the kernel refuses scans: the scan fails with WLAN_ERR_ACCESS_DENIED
// and one log line says why. Without a system bus or NetworkManager, the state comes from
// the kernel alone and connects fail with WLAN_ERR_INVALID_HANDLE. Each operation waits on
// NetworkManager at most its time-out in all; past it, a connect fails with WLAN_ERR_TIMEOUT.
#pragma once

#include "../wlan/backend.h"
#include "nl80211_socket.h"
#include "nm_client.h"

#include <cstdint>
#include <string>
#include <vector>

class LinuxWlanBackend : public WlanBackend
{
public:
    explicit LinuxWlanBackend(int nm_timeout_ms = 2000);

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
    // The kernel's interface of that name, or WLAN_ERR_NOT_FOUND.
    int wirelessInterface(const std::string &name, NlInterface &out);
    int scanResults(const std::string &name, std::vector<NlBss> &out);
    int associatedBss(const std::string &name, NlBss &out);
    int station(const std::string &name, NlStation &out);
    // NetworkManager, when it is there now (after a call that got no answer, it is left
    // alone for a while so that the agent's loop never waits on it again and again).
    bool nmAvailable();
    void nmResult(NmResult result);
    // The connect's result for NetworkManager's answer to what was asked; a refusal is
    // logged with NetworkManager's reason, a late answer as a time-out.
    int nmRefused(const char *what, const std::string &name, NmResult r);
    int oidValue(const std::string &name, uint32_t oid, uint32_t limit, std::vector<uint8_t> &value);

    Nl80211Socket nl_;
    NmClient nm_;
    uint64_t nm_quiet_until_ms_ = 0;
    bool told_no_nl80211_ = false;
    bool told_scan_denied_ = false;
    bool told_connect_denied_ = false;
    bool told_no_nm_ = false;
};

// NetworkManager's device state as the client's interface state; false when NetworkManager
// does not manage the device (the kernel's view is taken then).
bool nm_interface_state(uint32_t nm_state, WlanIfState &state);
// The networks of a BSS list, each SSID once, with the saved profile of that SSID.
std::vector<WlanAvailableNetwork> available_networks(const std::vector<NlBss> &bsses,
                                                     const std::vector<NmProfile> &profiles);
// The access point to hold a connect to: the strongest of the device's access points whose
// BSSID is listed; nullptr when none of them is seen.
const NmAccessPoint *nm_choose_access_point(const std::vector<NmAccessPoint> &aps, const std::vector<Bssid> &bssids);
