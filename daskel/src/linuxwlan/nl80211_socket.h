// The kernel's nl80211 interface through one generic netlink socket. Every request waits for
// its answer at most a bounded time, so a kernel that does not answer never stops the agent.
// Requests return 0 or a negative errno (-EPERM without CAP_NET_ADMIN, -ENODEV for a radio
// that is gone, or the error the kernel put in a dump's end message). A dump that the kernel
// marks as interrupted (the list changed while it was read) is read once more; interrupted
// again, it fails with -EAGAIN.
#pragma once

#include "nl80211_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct nl_sock;
struct nl_msg;

// Where requests go and answers come from: the kernel, or a test's script.
class NlChannel
{
public:
    virtual ~NlChannel() = default;
    // nl80211's family number, looked up again while the kernel has none (its driver may load
    // later); 0 when there is none.
    virtual int family() = 0;
    // Sends a request, setting its port and sequence number; 0 or a negative errno.
    virtual int send(nl_msg *request) = 0;
    // One datagram of answers within wait_ms: 0 with the bytes, -ETIMEDOUT, or a negative errno.
    virtual int receive(std::vector<uint8_t> &datagram, int wait_ms) = 0;
};

// The kernel's generic netlink; nullptr when no such socket can be had.
std::unique_ptr<NlChannel> nl_kernel_channel();

class Nl80211Socket
{
public:
    Nl80211Socket() = default;
    explicit Nl80211Socket(std::unique_ptr<NlChannel> channel) : channel_(std::move(channel)) {}

    // Connects to generic netlink; false without it. nl80211 itself is looked up with each
    // request until the kernel has it.
    bool open();
    bool isOpen() const { return channel_ != nullptr; }
    bool hasNl80211() { return channel_ && channel_->family() > 0; }

    int interfaces(std::vector<NlInterface> &out);
    int wiphy(uint32_t index, NlWiphy &out);
    int stations(uint32_t ifindex, std::vector<NlStation> &out);
    // The BSS list, freshest entries first.
    int scanResults(uint32_t ifindex, std::vector<NlBss> &out);
    // Starts an active scan for every SSID (the wildcard SSID), so that hidden networks
    // answer too; the results are read later with scanResults.
    int triggerScan(uint32_t ifindex);

private:
    // Sends one request (filled by build) and hands each answer message to each; a dump
    // marked interrupted is read once more (start is called before each reading).
    int request(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                const std::function<void()> &start, const std::function<void(nl_msg *)> &each);
    int exchange(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                 const std::function<void(nl_msg *)> &each, bool &interrupted);

    std::unique_ptr<NlChannel> channel_;
};
