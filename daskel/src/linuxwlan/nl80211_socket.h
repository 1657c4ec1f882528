// The kernel's nl80211 interface through one generic netlink socket. Every request waits for
// its answer at most a bounded time, so a kernel that does not answer never stops the agent.
// Requests return 0 or a negative errno (-EPERM without CAP_NET_ADMIN, -ENODEV for a radio
// that is gone).
#pragma once

#include "nl80211_records.h"

#include <cstdint>
#include <functional>
#include <vector>

struct nl_sock;
struct nl_msg;

class Nl80211Socket
{
public:
    Nl80211Socket() = default;
    ~Nl80211Socket();
    Nl80211Socket(const Nl80211Socket &) = delete;
    Nl80211Socket &operator=(const Nl80211Socket &) = delete;

    // Connects and resolves the nl80211 family; false when the kernel has none.
    bool open();
    bool isOpen() const { return family_ > 0; }

    int interfaces(std::vector<NlInterface> &out);
    int wiphy(uint32_t index, NlWiphy &out);
    int stations(uint32_t ifindex, std::vector<NlStation> &out);
    int scanResults(uint32_t ifindex, std::vector<NlBss> &out);
    // Starts a scan; the results are read later with scanResults.
    int triggerScan(uint32_t ifindex);

private:
    // Sends one request (filled by build) and hands each answer message to each.
    int request(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                const std::function<void(nl_msg *)> &each);

    nl_sock *sock_ = nullptr;
    int family_ = 0;
};
