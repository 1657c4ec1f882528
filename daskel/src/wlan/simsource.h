// The simulated radio as its file describes it now. The file is read again whenever it
// changes (another inode, size or modification time), which drops every connect made
// since; connects run on top of the file's description until then.
#pragma once

#include "simfile.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class SimSource
{
public:
    explicit SimSource(std::string path = {});

    // A file is named (it may not exist yet).
    bool enabled() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    // The description as it stands: re-read when the file changed, with the connects whose
    // time has come settled.
    SimWorld &world();
    // Starts a connect of the adapter to the SSID (one of the BSSIDs when any are given);
    // WLAN_OK, WLAN_ERR_NOT_FOUND for an unknown adapter, WLAN_ERR_ACCESS_DENIED when the
    // adapter refuses connects.
    int startConnect(const std::string &adapter, const std::string &ssid, const std::vector<Bssid> &bssids);

private:
    struct Pending {
        std::string adapter;
        bool success;
        SimBss target;
        uint64_t due_ms;
    };
    struct Signature {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtime_ns = 0;
        bool operator==(const Signature &o) const;
    };

    void reloadIfChanged();
    void settle();
    static uint64_t nowMs();

    std::string path_;
    Signature seen_;
    bool loaded_ = false;
    uint64_t checked_scope_ = 0;  // the listing scope in which the file was last looked at
    SimWorld world_;
    std::vector<Pending> pending_;
};

// The process-wide radio, named by DASKEL_WLAN_SIM (no file when the variable is unset or empty).
SimSource &amb_sim();
// Replaces the process-wide radio by one reading path (tests).
void amb_sim_use(const std::string &path);
