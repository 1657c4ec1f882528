/*
 * Sends nl80211 requests over generic netlink and gathers the answers into records. A query goes
 * through request, which resets the caller's output and calls exchange; exchange builds and sends
 * one message, then reads datagrams from the channel until the kernel ends the answer or the time
 * runs out. The channel is an interface, with the real socket behind it in KernelChannel. open
 * must have succeeded first, otherwise queries return -ENODEV. Results are 0 or a negative errno
 * value.
 */
#include "nl80211_socket.h"

#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Limits a whole exchange, not each datagram; a request repeated after an interrupted dump gets a
// fresh allowance.
constexpr int ANSWER_WAIT_MS = 2000;

class KernelChannel : public NlChannel
{
public:
    // Takes ownership of the socket, which the destructor frees.
    explicit KernelChannel(nl_sock *sock) : sock_(sock) {}
    ~KernelChannel() override { nl_socket_free(sock_); }

    // The family number is assigned at run time, so it is looked up by name and kept. A failed
    // lookup is not kept, so the next call tries again and finds nl80211 if it has been loaded
    // since. Failure is reported as 0, not as an error code.
    int family() override
    {
        if (family_ <= 0)
            family_ = genl_ctrl_resolve(sock_, "nl80211");
        return family_ > 0 ? family_ : 0;
    }

    int send(nl_msg *request) override { return nl_send_auto(sock_, request) < 0 ? -EIO : 0; }

    int receive(std::vector<uint8_t> &datagram, int wait_ms) override
    {
        // Waits in poll and reads with MSG_DONTWAIT, so that a wake-up with nothing left to read
        // cannot block beyond wait_ms.
        pollfd p{nl_socket_get_fd(sock_), POLLIN, 0};
        int ready = poll(&p, 1, wait_ms);
        // A signal during the wait is reported as a time-out, which ends the exchange early.
        if (ready < 0)
            return errno == EINTR ? -ETIMEDOUT : -errno;
        if (ready == 0)
            return -ETIMEDOUT;
        uint8_t probe;
        // Peeking with MSG_TRUNC returns the full length of the waiting datagram without removing
        // it, so the buffer can be sized before the real read and no message is cut off.
        ssize_t size = recv(p.fd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0)
            return -errno;  // ENOBUFS: the kernel dropped answers the socket could not hold
        datagram.resize(size_t(size));
        ssize_t n = recv(p.fd, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (n < 0)
            return -errno;
        datagram.resize(size_t(n));
        return 0;
    }

private:
    nl_sock *sock_;
    int family_ = 0;
};

}  // namespace

// Returns nullptr when the socket cannot be allocated or connected. Until KernelChannel takes it
// over, the socket must be freed by hand on failure.
std::unique_ptr<NlChannel> nl_kernel_channel()
{
    nl_sock *sock = nl_socket_alloc();
    if (!sock)
        return nullptr;
    nl_socket_set_buffer_size(sock, 1 << 20, 1 << 20);
    if (genl_connect(sock) != 0) {
        nl_socket_free(sock);
        return nullptr;
    }
    return std::make_unique<KernelChannel>(sock);
}

// Can be called repeatedly: an existing channel is kept, and a failed attempt is made anew at the
// next call.
bool Nl80211Socket::open()
{
    if (!channel_)
        channel_ = nl_kernel_channel();
    return isOpen();
}

// Runs one request to its end and passes each data message to the callback. interrupted is only
// ever set, never cleared, so the caller must start it at false.
int Nl80211Socket::exchange(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                            const std::function<void(nl_msg *)> &each, bool &interrupted)
{
    const int family = channel_ ? channel_->family() : 0;
    if (family <= 0)
        return -ENODEV;
    nl_msg *msg = nlmsg_alloc();
    if (!msg)
        return -ENOMEM;
    // A dump ends with its done message; any other request with its acknowledgement.
    genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, flags & NLM_F_DUMP ? flags : flags | NLM_F_ACK, cmd, 0);
    build(msg);
    int sent = channel_->send(msg);
    // Read after sending, because NL_AUTO_SEQ is replaced by the real number only during the send,
    // and before the message is freed.
    const uint32_t seq = nlmsg_hdr(msg)->nlmsg_seq;
    nlmsg_free(msg);
    if (sent < 0)
        return sent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ANSWER_WAIT_MS);
    std::vector<uint8_t> datagram;
    for (;;) {
        // What is left shrinks with each datagram, so a steady trickle of unrelated messages
        // cannot stretch the wait. After 1500 ms of reading, the next wait is at most 500 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -ETIMEDOUT;
        int r = channel_->receive(datagram, int(left.count()));
        if (r < 0)
            return r;
        int length = int(datagram.size());
        for (auto *h = reinterpret_cast<nlmsghdr *>(datagram.data()); nlmsg_ok(h, length); h = nlmsg_next(h, &length)) {
            if (h->nlmsg_seq != seq)
                continue;  // an answer to an earlier request that ran out of time
            // The kernel sets this flag when its list changed during the dump, so entries may be
            // missing or doubled. Reading goes on to the end, which leaves no remains in the
            // socket for the next request.
            if (h->nlmsg_flags & NLM_F_DUMP_INTR)
                interrupted = true;
            if (h->nlmsg_type == NLMSG_ERROR) {  // an error, or 0: the acknowledgement
                nlmsgerr e{};
                if (h->nlmsg_len < NLMSG_LENGTH(sizeof e))
                    return -EBADMSG;
                memcpy(&e, NLMSG_DATA(h), sizeof e);
                // Brings the code to a negative value whichever sign it came with, so callers can
                // test for failure in one way.
                return e.error > 0 ? -e.error : e.error;
            }
            if (h->nlmsg_type == NLMSG_DONE) {  // may carry the error that ended the dump
                int error = 0;
                if (h->nlmsg_len >= NLMSG_LENGTH(sizeof error))
                    memcpy(&error, NLMSG_DATA(h), sizeof error);
                return error < 0 ? error : 0;
            }
            // The remaining types below this bound are netlink control messages and carry no
            // nl80211 data.
            if (h->nlmsg_type < NLMSG_MIN_TYPE)
                continue;
            // The callback gets a copy that is freed right after it returns, so it must copy what
            // it wants and keep no pointer into the message.
            if (nl_msg *m = nlmsg_convert(h)) {
                each(m);
                nlmsg_free(m);
            }
        }
    }
}

// Repeats an interrupted dump once. start runs before each reading and must undo all that the
// callbacks gathered, or the second reading would add to the first. A second interruption gives
// -EAGAIN; on any error the output may hold part of an answer.
int Nl80211Socket::request(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                           const std::function<void()> &start, const std::function<void(nl_msg *)> &each)
{
    for (int reading = 0; reading < 2; ++reading) {
        start();
        bool interrupted = false;
        int r = exchange(cmd, flags, build, each, interrupted);
        if (r != 0 || !interrupted)
            return r;
    }
    return -EAGAIN;
}

int Nl80211Socket::interfaces(std::vector<NlInterface> &out)
{
    return request(NL80211_CMD_GET_INTERFACE, NLM_F_DUMP, [](nl_msg *) {}, [&] { out.clear(); },
                   [&](nl_msg *m) {
                       NlInterface i;
                       if (nl_parse_interface(m, i))
                           out.push_back(i);
                   });
}

// The answer arrives in several messages, each with some of the capabilities, which are merged
// into out. Messages for another radio are passed over, and a dump that ends well without this
// radio gives -ENODEV.
int Nl80211Socket::wiphy(uint32_t index, NlWiphy &out)
{
    bool seen = false;
    int r = request(NL80211_CMD_GET_WIPHY, NLM_F_DUMP,
                    [&](nl_msg *m) {
                        nla_put_flag(m, NL80211_ATTR_SPLIT_WIPHY_DUMP);
                        nla_put_u32(m, NL80211_ATTR_WIPHY, index);
                    },
                    [&] {
                        out = NlWiphy{};
                        out.index = index;
                        // Reset with the record, so that a radio seen only in the interrupted
                        // reading does not count as found.
                        seen = false;
                    },
                    [&](nl_msg *m) {
                        NlWiphy part;
                        if (nl_parse_wiphy(m, part) && part.index == index) {
                            out.merge(part);
                            seen = true;
                        }
                    });
    return r == 0 && !seen ? -ENODEV : r;
}

int Nl80211Socket::stations(uint32_t ifindex, std::vector<NlStation> &out)
{
    return request(NL80211_CMD_GET_STATION, NLM_F_DUMP,
                   [&](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex); }, [&] { out.clear(); },
                   [&](nl_msg *m) {
                       NlStation s;
                       if (nl_parse_station(m, s))
                           out.push_back(s);
                   });
}

int Nl80211Socket::scanResults(uint32_t ifindex, std::vector<NlBss> &out)
{
    int r = request(NL80211_CMD_GET_SCAN, NLM_F_DUMP,
                    [&](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex); }, [&] { out.clear(); },
                    [&](nl_msg *m) {
                        NlBss b;
                        if (nl_parse_bss(m, b))
                            out.push_back(b);
                    });
    // A failed dump leaves an empty list, not the entries that came before the error.
    if (r != 0)
        out.clear();
    nl_freshest_first(out);
    return r;
}

// Returns when the kernel acknowledges the request, not when the scan is over: 0 means that it was
// accepted, and scanResults may still give older entries for a while.
int Nl80211Socket::triggerScan(uint32_t ifindex)
{
    return request(NL80211_CMD_TRIGGER_SCAN, 0,
                   [&](nl_msg *m) {
                       nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex);
                       nlattr *ssids = nla_nest_start(m, NL80211_ATTR_SCAN_SSIDS);
                       nla_put(m, 1, 0, "");  // the wildcard SSID
                       nla_nest_end(m, ssids);
                   },
                   [] {}, [](nl_msg *) {});
}
