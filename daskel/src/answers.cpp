/*
 * Builds the agent's control answers in fixed layouts and sends them through entry 0. A builder
 * zeroes its buffer, writes the signed header, fills the payload and closes the trailer last,
 * because its checksum covers everything before it. The command response stays in the shared
 * buffer with its length, so that a repeated request can be answered from it.
 */
#include "answers.h"

#include "checksum.h"
#include "fdlist.h"
#include "platform.h"
#include "reservation.h"
#include "settings.h"
#include "state.h"

#include <cerrno>
#include <cstring>

uint8_t amb_resp_buf[AMB_BUF_SIZE];
int amb_resp_len;

namespace {

// Separate from amb_resp_buf, so that a status answer leaves the cached answer intact for
// amb_resend_last_resp.
uint8_t cap_buf[AMB_CAP_RESP_LEN];

// Copies a text of up to max bytes into its field and writes the copied length into len_at.
void put_text(uint8_t *field, uint8_t *len_at, const void *text, size_t length, size_t max)
{
    // A longer text is cut and gets no terminator: 200 bytes with max 128 store 128 bytes and the
    // length 128. A shorter one leaves the rest of the field as the caller zeroed it.
    size_t n = length < max ? length : max;
    memcpy(field, text, n);
    amb_put32(len_at, uint32_t(n));
}

// Called before the send, so the counters also take in an answer whose send then fails.
void count_sent(int length)
{
    amb_ctl_counters.tx_packets += 1;
    amb_ctl_counters.tx_bytes += uint64_t(length);
}

} // namespace

void amb_build_answer_header(uint8_t *buf, uint32_t payload_len, uint32_t tn, uint32_t cw)
{
    buf[0] = AMB_SIG_CONTROL;
    memset(buf + 1, 0, 4);
    amb_put_le(buf + 5, amb_req_stamp_ns, 6);
    buf[15] = AMB_SIG_END;
    // The CRC covers bytes 0 to 10, so the kind byte and the stamp must be in place by now.
    amb_sign_header(buf);
    amb_put32(buf + AMB_OFF_MAGIC, AMB_MAGIC);
    amb_put32(buf + AMB_OFF_PAYLOAD_LEN, payload_len);
    amb_put32(buf + AMB_OFF_TN, tn);
    amb_put32(buf + AMB_OFF_CW, cw);
    amb_put32(buf + AMB_OFF_TOKEN, amb_rsv_token);
    amb_put32(buf + AMB_OFF_FLOW, 0);
    amb_put32(buf + AMB_OFF_VERSION, amb_version_field());
}

void amb_finish_answer(uint8_t *buf, int length)
{
    // With length 260, bytes 248 to 255 become zero, the sum runs over the first 256 bytes and the
    // checksum field takes the last 4. Changing the message after this would break the sum.
    memset(buf + length - AMB_TRAILER_LEN, 0, 8);
    amb_payload_checksum(buf + length - 4, buf, length - 4);
}

int amb_send_on_control(const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    fd_list_entry &control = fd_list[0];
    if (!control.ops.send_to_peer) {
        // Callers log strerror(errno) when the result is negative, so this path has to set a
        // reason itself.
        errno = ENOTCONN;
        return -1;
    }
    amb_OS_flush_log();  // the lines of a request are out before its answer
    return control.ops.send_to_peer(0, buf, length, dest ? dest : &control.peer);
}

int amb_send_resp_msg(int status, int sys_errno, uint32_t tn, const sockaddr_storage *dest)
{
    uint8_t *b = amb_resp_buf;
    memset(b, 0, AMB_RESP_LEN);
    // Set before the send, so an answer that failed to go out can still be resent.
    amb_resp_len = AMB_RESP_LEN;
    amb_build_answer_header(b, AMB_RESP_LEN - AMB_HDR_LEN - AMB_TRAILER_LEN, tn, CMD_RESPONSE_MSG);
    amb_put32(b + 44, uint32_t(status));
    amb_put32(b + 48, uint32_t(sys_errno));
    const char *text = strerror(sys_errno);
    put_text(b + 52, b + 180, text, strlen(text), AMB_TEXT_MAX);
    amb_finish_answer(b, AMB_RESP_LEN);
    count_sent(AMB_RESP_LEN);
    int result = amb_send_on_control(b, AMB_RESP_LEN, dest);
    if (result < 0)
        amb_OS_log_error("%s: ERROR: failed to send the command response: %s\n", "amb_send_resp_msg",
                         strerror(errno));
    return result;
}

int amb_send_cap_resp_msg(uint32_t tn, const sockaddr_storage *dest)
{
    uint8_t *b = cap_buf;
    memset(b, 0, AMB_CAP_RESP_LEN);
    amb_build_answer_header(b, AMB_CAP_RESP_LEN - AMB_HDR_LEN - AMB_TRAILER_LEN, tn, CTL_CAP_RESP);
    amb_put32(b + 44, amb_binding_caps);
    put_text(b + 48, b + 176, amb_descriptor.data(), amb_descriptor.size(), AMB_TEXT_MAX);
    put_text(b + 180, b + 308, amb_binding_tag, amb_binding_tag_len, AMB_TEXT_MAX);
    put_text(b + 312, b + 440, amb_version_text, strlen(amb_version_text), AMB_TEXT_MAX);
    amb_put32(b + 444, amb_broker_addr);
    amb_put32(b + 448, amb_broker_service);
    amb_put32(b + 452, fd_list[0].layer);
    amb_put32(b + 456, fd_list[0].bind_port);
    amb_put32(b + 464, amb_num_ifs);
    amb_put32(b + 468, amb_if_mask);
    amb_finish_answer(b, AMB_CAP_RESP_LEN);
    amb_OS_log_error("%s: if_mask = 0x%x\n", "amb_send_cap_resp_msg", amb_if_mask);
    amb_OS_log_error("%s: numInterfaces = %d\n", "amb_send_cap_resp_msg", int(amb_num_ifs));
    amb_OS_log_error("%s: numActiveIfs = %d\n", "amb_send_cap_resp_msg", int(amb_num_active_ifs));
    count_sent(AMB_CAP_RESP_LEN);
    int result = amb_send_on_control(b, AMB_CAP_RESP_LEN, dest);
    if (result < 0)
        amb_OS_log_error("%s: Failed Sending cap response\n", "amb_send_cap_resp_msg");
    return result;
}

int amb_resend_last_resp(const sockaddr_storage *dest)
{
    // With no answer cached, this returns 0 without sending.
    if (amb_resp_len <= 0)
        return 0;
    count_sent(amb_resp_len);
    int result = amb_send_on_control(amb_resp_buf, amb_resp_len, dest);
    if (result < 0)
        amb_OS_log_error("%s: ERROR: failed to send the cached answer: %s\n", "amb_resend_last_resp",
                         strerror(errno));
    return result;
}
