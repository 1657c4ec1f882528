/*
 * Takes a received message from raw bytes to its handler. handle_pkt checks the length, the header
 * and the transaction number in that order, fills an amb_request and looks the control word up in
 * a table. A message that fails a check is dropped without an answer, while a repeat of a
 * cacheable request gets the stored response again unless amb_reread is set. The last transaction
 * number and control word are kept per socket entry in fd_list, so the order of requests is judged
 * for each entry on its own.
 */
#include "control.h"

#include "answers.h"
#include "fdlist.h"
#include "netadapters.h"
#include "platform.h"
#include "reject_log.h"
#include "request_log.h"
#include "reservation.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "traffic.h"
#include "wire.h"

#include <algorithm>
#include <iterator>

namespace {

// Zero must stay out of this list, because amb_check_header returns 0 for a refused message.
constexpr uint32_t known_words[] = {
    1, 2, 3, 4, 8, 17, 18, 32, 33, 34, 35, 36, 37, 38, 47, 54, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 128, 130, 132, 133, 134, 135, 136, 137, 138, 139,
};

bool among(uint32_t cw, std::initializer_list<uint32_t> words)
{
    return std::find(words.begin(), words.end(), cw) != words.end();
}

// The range test relies on the repository words being numbered in one block between these two.
bool is_repository_word(uint32_t cw)
{
    return cw >= CTL_REPOS_UNREG_REQ && cw <= CTL_REPOS_RELAY_RESP;
}

// Requests that anyone may send, whatever reservation token they carry.
bool needs_no_token(uint32_t cw)
{
    return among(cw, {1, 2, 3, 4, 8, 128, 130, 132, 139}) || is_repository_word(cw);
}

// The words of needs_no_token plus 32 and 34, which need the reservation token but may carry any
// transaction number.
bool skips_transaction_check(uint32_t cw)
{
    return among(cw, {1, 2, 3, 4, 8, 32, 34, 128, 130, 132, 139}) || is_repository_word(cw);
}

bool answered_from_cache(uint32_t cw)
{
    return among(cw, {17, 18, 33, 35, 36, 37, 38, 64, 65, 133, 134, 135, 136, 137, 138});
}

struct Handler {
    uint32_t cw;
    amb_ctl_fn fn;
    bool counted;  // counted as a received control packet before it runs
};

// Control words not listed here pass the header check but have no handling of their own;
// they count as unknown commands.
const Handler handlers[] = {
    {CTL_DATA, amb_ctl_data, false},
    {CTL_DATA_LOOP, amb_ctl_data, false},
    {CTL_DATA_TS, amb_ctl_data, false},
    {CTL_DATA_LOOP_TS, amb_ctl_data, false},
    {CTL_TRAFFIC, amb_ctl_data, false},
    {CTL_TX_STRT, amb_ctl_tx_start, true},
    {CTL_TX_STOP, amb_ctl_tx_stop, true},
    {CTL_STAT_RD, amb_ctl_stat_read, true},
    {CTL_LEARNING, amb_ctl_learning, false},
    {CTL_STAT_CLR_ALL, amb_ctl_stat_clear_all, true},
    {CTL_STAT_CLR, amb_ctl_stat_clear, true},
    {CTL_SCAN_RESULTS_REQ, amb_ctl_scan_results, true},
    {CTL_IF_INFO_REQ, amb_ctl_if_info, true},
    {CTL_IF_CHANGE_INFO_REQ, amb_ctl_if_change, true},
    {CTL_OID_REQ, amb_ctl_oid, true},
    {CTL_REPOS_UNREG_REQ, amb_ctl_repos_request, false},
    {CTL_REPOS_REG_REQ, amb_ctl_repos_request, false},
    {CTL_REPOS_REG_RESP, amb_ctl_register_resp, false},
    {CTL_REPOS_LIST_REQ, amb_ctl_repos_request, false},
    {CTL_REPOS_LIST_RESP, amb_ctl_ignore, false},
    {CTL_REPOS_QUERY_REQ, amb_ctl_repos_request, false},
    {CTL_REPOS_QUERY_RESP, amb_ctl_ignore, false},
    {CTL_REPOS_RELAY_REQ, amb_ctl_repos_request, false},
    {CTL_REPOS_RELAY_RESP, amb_ctl_ignore, false},
    {CTL_CLNT_CONNECT, amb_ctl_wifi_connect, true},
    {CTL_CLNT_DISCONNECT, amb_ctl_wifi_disconnect, true},
    {CTL_CAP_REQ, amb_ctl_status, true},
    {CTL_RSRV_REQ, amb_ctl_reserve, true},
    {CTL_RLS_REQ, amb_ctl_release, true},
    {CTL_FLOW_SETUP, amb_ctl_flow_setup, false},
    {CTL_FLOW_DES, amb_ctl_flow_destroy, true},
    {CTL_CONNECT, amb_ctl_flow_connect, true},
    {CTL_DISCONNECT, amb_ctl_flow_disconnect, true},
    {CTL_LISTEN, amb_ctl_flow_listen, true},
    {CTL_SCAN_REQ, amb_ctl_scan, true},
};

const Handler *find_handler(uint32_t cw)
{
    for (const Handler &h : handlers)
        if (h.cw == cw)
            return &h;
    return nullptr;
}

} // namespace

// Returns the control word, or 0 for a message to drop. It reads fixed offsets without knowing the
// length, so the caller must first make sure that a whole header is there, as handle_pkt does.
uint32_t amb_check_header(const uint8_t *msg, bool take_stamp)
{
    uint32_t magic = amb_get32(msg + AMB_OFF_MAGIC);
    // One mark is enough: either of the two start bytes, or the end mark in byte 15.
    bool signature_ok = msg[0] == AMB_SIG_DATA || msg[0] == AMB_SIG_CONTROL || msg[15] == AMB_SIG_END;
    if (magic != AMB_MAGIC || !signature_ok) {
        if (amb_reject_note(AMB_REJECT_MAGIC))
            amb_OS_log_error("%s: wrong nv_magic\n", "amb_check_header");
        return 0;
    }
    uint32_t cw = amb_get32(msg + AMB_OFF_CW);
    if (std::find(std::begin(known_words), std::end(known_words), cw) == std::end(known_words)) {
        if (amb_reject_note(AMB_REJECT_CTRL_WORD))
            amb_OS_log_error("%s: wrong ctrl_word %d\n", "amb_check_header", int(cw));
        return 0;
    }
    if (take_stamp) {
        // Six bytes hold at most 2^48 - 1 ns, about 78 hours. A stamp of 1,500,000 ns becomes 1500
        // µs.
        amb_req_stamp_ns = amb_get_le(msg + 5, 6);
        amb_req_stamp_us = amb_req_stamp_ns / 1000;
    }
    uint32_t token = amb_get32(msg + AMB_OFF_TOKEN);
    if (!needs_no_token(cw) && token != amb_rsv_token) {
        if (amb_reject_note(AMB_REJECT_TOKEN))
            amb_OS_log_error("%s: wrong reservation token %d\n", "amb_check_header", int(token));
        return 0;
    }
    return cw;
}

// Returns 2 to run the message, 1 to answer a repeat from the cache and 0 to drop it. A repeat
// must match in number and control word, so the same number with another word counts as new and
// runs.
int amb_check_transaction_number(int index, uint32_t cw, uint32_t tn)
{
    if (skips_transaction_check(cw))
        return 2;
    fd_list_entry &e = fd_list[index];
    if (tn == e.last_tn && cw == e.last_cw) {
        if (answered_from_cache(cw))
            return 1;
        amb_reject_note(AMB_REJECT_TRANSACTION);
        return 0;
    }
    // The unsigned difference lets the number wrap: after 0xFFFFFFF0, number 5 is 0x15 ahead and
    // is taken, while 9 after 10 gives 0xFFFFFFFF and is refused.
    if (tn > e.last_tn || uint32_t(tn - e.last_tn) < 0x80000000u) {
        e.last_tn = tn;
        return 2;
    }
    if (amb_reject_note(AMB_REJECT_TRANSACTION))
        amb_OS_log_error("%s: Invalid transaction number %ld - last_transaction_number %ld \n",
                         "amb_check_transaction_number", long(tn), long(e.last_tn));
    return 0;
}

// Also refreshes the clock, so a handler marked as counted starts with a current time.
void amb_count_ctlpkt(int length)
{
    amb_ctl_counters.rx_packets += 1;
    amb_ctl_counters.rx_bytes += uint64_t(length);
    amb_clock_update();
}

void amb_answer(const amb_request &request, int status, int sys_errno)
{
    amb_send_resp_msg(status, sys_errno, request.tn, request.peer);
}

int handle_pkt(int index, int length, const sockaddr_storage *peer, uint8_t *msg)
{
    AmbAdapterListingScope one_listing;  // a request lists the machine's adapters once
    if (length < AMB_HDR_LEN) {
        if (amb_reject_note(AMB_REJECT_SHORT))
            amb_OS_log_error("%s: message of %d bytes is shorter than a header; dropped\n", "handle_pkt", length);
        return 0;
    }
    uint32_t cw = amb_check_header(msg, !amb_no_ipg);
    if (cw == 0) {
        if (amb_reject_logged())
            amb_OS_log_error("\t%s: amb_check_header failed\n", "handle_pkt");
        return 0;
    }
    // The request lives on this stack frame and points into the caller's buffer and address, so a
    // handler must copy whatever it needs after returning.
    amb_request r;
    r.index = index;
    r.length = length;
    r.peer = peer;
    r.msg = msg;
    r.cw = cw;
    r.tn = amb_get32(msg + AMB_OFF_TN);
    r.token = amb_get32(msg + AMB_OFF_TOKEN);
    r.flow = amb_get32(msg + AMB_OFF_FLOW);
    r.payload_len = amb_payload_avail(msg, length);
    r.payload = msg + AMB_HDR_LEN;
    amb_current_tn = r.tn;

    int check = amb_check_transaction_number(index, cw, r.tn);
    if (check == 0) {
        if (amb_reject_logged())
            amb_OS_log_error("\t%s: amb_check_transaction_number failed \n", "handle_pkt");
        return 0;
    }
    // A repeat is counted here whatever its table row says. With amb_reread set it falls through
    // and its handler runs again.
    if (check == 1 && !amb_reread) {
        amb_count_ctlpkt(length);
        // A set-up that waits for its connection answers once, when it stands.
        if (!amb_setup_answer_pending(cw, r.tn))
            amb_resend_last_resp(peer);
        return 0;
    }
    // Stored after the check, which compares with the previous word; set earlier, a new word under
    // the same number would pass for a repeat.
    fd_list[index].last_cw = cw;
    fd_list[index].req_seq = msg[4];

    const Handler *h = find_handler(cw);
    if (!h)
        return amb_ctl_unknown(r);
    AmbRequestLogScope lines(cw);
    if (h->counted)
        amb_count_ctlpkt(length);
    return h->fn(r);
}

int amb_ctl_status(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_CAP_REQ called \n", "handle_pkt");
    AmbLogDetailScope details;  // the listing and the answer's counts, on every request
    // Under a reservation the answer goes out without enumerating the interfaces anew.
    if (!amb_is_reserved())
        amb_OS_enumerateAllInterfaces();
    amb_send_cap_resp_msg(r.tn, r.peer);
    return 0;
}

int amb_ctl_ignore(const amb_request &)
{
    return 0;
}

int amb_ctl_unknown(const amb_request &)
{
    amb_ctl_counters.unknown += 1;
    amb_OS_log_error("%s: Bad message\n", "handle_pkt");
    return 0;
}
