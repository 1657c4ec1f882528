#include "nl80211_socket.h"

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

constexpr int ANSWER_WAIT_S = 2;

struct Exchange {
    const std::function<void(nl_msg *)> *each;
    uint32_t seq = 0;
    bool done = false;
    int error = 0;
};

int on_valid(nl_msg *msg, void *arg)
{
    (*static_cast<Exchange *>(arg)->each)(msg);
    return NL_OK;
}

// Answers to an earlier request that ran out of time are skipped.
int on_seq_check(nl_msg *msg, void *arg)
{
    return nlmsg_hdr(msg)->nlmsg_seq == static_cast<Exchange *>(arg)->seq ? NL_OK : NL_SKIP;
}

int on_finish(nl_msg *, void *arg)
{
    static_cast<Exchange *>(arg)->done = true;
    return NL_STOP;
}

int on_error(sockaddr_nl *, nlmsgerr *err, void *arg)
{
    auto *x = static_cast<Exchange *>(arg);
    x->error = err->error;
    x->done = true;
    return NL_STOP;
}

}  // namespace

Nl80211Socket::~Nl80211Socket()
{
    if (sock_)
        nl_socket_free(sock_);
}

bool Nl80211Socket::open()
{
    if (sock_)
        return isOpen();
    sock_ = nl_socket_alloc();
    if (!sock_)
        return false;
    nl_socket_set_buffer_size(sock_, 1 << 20, 1 << 20);
    if (genl_connect(sock_) != 0)
        return false;
    timeval wait{ANSWER_WAIT_S, 0};
    setsockopt(nl_socket_get_fd(sock_), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    family_ = genl_ctrl_resolve(sock_, "nl80211");
    if (family_ < 0)
        family_ = 0;
    return isOpen();
}

int Nl80211Socket::request(uint8_t cmd, int flags, const std::function<void(nl_msg *)> &build,
                           const std::function<void(nl_msg *)> &each)
{
    if (!isOpen())
        return -ENODEV;
    nl_msg *msg = nlmsg_alloc();
    if (!msg)
        return -ENOMEM;
    // A dump ends with its done message; any other request with its acknowledgement.
    genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family_, 0, flags & NLM_F_DUMP ? flags : flags | NLM_F_ACK, cmd, 0);
    build(msg);
    Exchange x;
    x.each = &each;
    nl_cb *cb = nl_cb_alloc(NL_CB_DEFAULT);
    if (!cb) {
        nlmsg_free(msg);
        return -ENOMEM;
    }
    nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, on_valid, &x);
    nl_cb_set(cb, NL_CB_FINISH, NL_CB_CUSTOM, on_finish, &x);
    nl_cb_set(cb, NL_CB_ACK, NL_CB_CUSTOM, on_finish, &x);
    nl_cb_set(cb, NL_CB_SEQ_CHECK, NL_CB_CUSTOM, on_seq_check, &x);
    nl_cb_err(cb, NL_CB_CUSTOM, on_error, &x);
    int sent = nl_send_auto(sock_, msg);
    x.seq = nlmsg_hdr(msg)->nlmsg_seq;
    nlmsg_free(msg);
    if (sent < 0) {
        nl_cb_put(cb);
        return -EIO;
    }
    // No answer in time, or a failed socket, ends the request; answers that come later
    // carry an old sequence number and are skipped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ANSWER_WAIT_S);
    while (!x.done) {
        if (nl_recvmsgs_report(sock_, cb) <= 0 && !x.done) {
            x.error = -ETIMEDOUT;
            break;
        }
        if (!x.done && std::chrono::steady_clock::now() > deadline) {
            x.error = -ETIMEDOUT;
            break;
        }
    }
    nl_cb_put(cb);
    return x.error;
}

int Nl80211Socket::interfaces(std::vector<NlInterface> &out)
{
    out.clear();
    return request(NL80211_CMD_GET_INTERFACE, NLM_F_DUMP, [](nl_msg *) {}, [&](nl_msg *m) {
        NlInterface i;
        if (nl_parse_interface(m, i))
            out.push_back(i);
    });
}

int Nl80211Socket::wiphy(uint32_t index, NlWiphy &out)
{
    out = NlWiphy{};
    out.index = index;
    bool seen = false;
    int r = request(NL80211_CMD_GET_WIPHY, NLM_F_DUMP,
                    [&](nl_msg *m) {
                        nla_put_flag(m, NL80211_ATTR_SPLIT_WIPHY_DUMP);
                        nla_put_u32(m, NL80211_ATTR_WIPHY, index);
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
    out.clear();
    return request(NL80211_CMD_GET_STATION, NLM_F_DUMP,
                   [&](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex); },
                   [&](nl_msg *m) {
                       NlStation s;
                       if (nl_parse_station(m, s))
                           out.push_back(s);
                   });
}

int Nl80211Socket::scanResults(uint32_t ifindex, std::vector<NlBss> &out)
{
    out.clear();
    return request(NL80211_CMD_GET_SCAN, NLM_F_DUMP,
                   [&](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex); },
                   [&](nl_msg *m) {
                       NlBss b;
                       if (nl_parse_bss(m, b))
                           out.push_back(b);
                   });
}

int Nl80211Socket::triggerScan(uint32_t ifindex)
{
    return request(NL80211_CMD_TRIGGER_SCAN, 0, [&](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, ifindex); },
                   [](nl_msg *) {});
}
