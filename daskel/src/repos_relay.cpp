/*
 * Answers requests that reach this agent wrapped in a relay message. amb_handle_relay_msg
 * acknowledges the wrapper, runs the inner request through handle_pkt and sends the captured
 * answer back to the wrapper's source. The two sides meet in file-level state: while relaying is
 * set, amb_common_pre_send stores a control message in captured instead of sending it, and
 * amb_send_relay_msg later wraps it with the saved transaction number and token. One capture
 * buffer serves one relayed request at a time, so a relay message nested in another is dropped.
 */
#include "repos_relay.h"

#include "answers.h"
#include "fdlist.h"
#include "platform.h"
#include "repos_client.h"
#include "repos_wire.h"
#include "state.h"
#include "timers.h"

#include <cstring>

namespace {

bool relaying;
uint8_t captured[AMB_BUF_SIZE];
int captured_len;  // length of the captured message (only the first AMB_BUF_SIZE bytes are kept)
uint32_t relay_tn;
uint32_t relay_token;

} // namespace

void amb_relay_reset()
{
    relaying = false;
    captured_len = 0;
    relay_tn = 0;
    relay_token = 0;
}

int amb_common_pre_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    bool channel = index == 0 || index == amb_repos_index();
    bool data = length >= AMB_OFF_CW + 4 && amb_get32(buf + AMB_OFF_CW) == CTL_TRAFFIC;
    if (channel && relaying && !data) {
        if (captured_len > 0)
            amb_OS_log_error("%s: Error!! Relay message pending. Got another relay msg. Overwriting.\n",
                             "amb_common_pre_send");
        // The full length is kept even when the copy is cut, so amb_send_relay_msg can tell an
        // oversized answer.
        captured_len = length;
        memcpy(captured, buf, size_t(length < AMB_BUF_SIZE ? length : AMB_BUF_SIZE));
        return 0;
    }
    return fd_list[index].ops.send(index, buf, length, dest);
}

int amb_send_relay_msg(int index, const sockaddr_storage *dest, uint32_t dest_id)
{
    const char *who = "amb_send_relay_msg";
    uint8_t buf[AMB_BUF_SIZE] = {};
    repos_build_header(buf, RELAY_MSG_PAYLOAD, relay_tn, CTL_REPOS_RELAY_REQ, relay_token, amb_version_field());
    uint8_t *p = buf + AMB_HDR_LEN;
    amb_put32(p, dest_id);
    amb_put32(p + 4, amb_repos_own_id);
    // An answer of 1392 bytes still fits; one of 1393 is logged and the message goes out with
    // inner length 0, as buf was zeroed.
    if (captured_len > RELAY_INNER_MAX) {
        amb_OS_log_error("%s: Msg too large to relay. Size %d > Max size %d\n", who, captured_len, RELAY_INNER_MAX);
    } else {
        amb_put32(p + 8, uint32_t(captured_len));
        memcpy(p + RELAY_HDR_WORDS, captured, size_t(captured_len));
    }
    amb_finish_answer(buf, RELAY_MSG_LEN);
    repos_count_sent(RELAY_MSG_LEN);
    if (!dest) {
        amb_OS_log_error("%s: target is null \n", who);
        return -1;
    }
    return repos_send(index, buf, RELAY_MSG_LEN, dest);
}

int amb_handle_relay_msg(const amb_request &r)
{
    const char *who = "amb_handle_relay_msg";
    amb_clock_update();
    if (relaying) {
        amb_OS_log_error("%s: relay msg inside a relayed request; dropped\n", who);
        return 0;
    }
    if (r.payload_len < RELAY_HDR_WORDS) {
        amb_OS_log_error("%s: relay msg of %d payload bytes is too short; dropped\n", who, r.payload_len);
        return 0;
    }
    uint32_t source_id = amb_get32(r.payload + 4);
    uint32_t inner_len = amb_get32(r.payload + 8);
    int received = r.payload_len - RELAY_HDR_WORDS;
    if (inner_len > uint32_t(received)) {
        amb_OS_log_error("%s: inner length %u is above the %d bytes received; dropped\n", who, inner_len, received);
        return 0;
    }
    // The source address lives in the receive path's buffer; keep a copy across the inner dispatch.
    sockaddr_storage source = *r.peer;
    relay_token = r.token;
    // The acknowledgement must leave before relaying is set, or amb_common_pre_send would capture
    // it as the answer.
    amb_send_relay_resp(r.index, 0, &source, amb_version_field(), relay_token);
    relay_tn = r.tn;
    relaying = true;
    captured_len = 0;

    uint8_t inner[AMB_BUF_SIZE] = {};
    memcpy(inner, r.payload + RELAY_HDR_WORDS, inner_len);
    int result = handle_pkt(r.index, int(inner_len), &source, inner);

    // Cleared before the wrapped answer is sent, which would otherwise be captured again; a
    // request that produced no answer sends nothing back.
    relaying = false;
    if (captured_len > 0)
        amb_send_relay_msg(r.index, &source, source_id);
    return result;
}
