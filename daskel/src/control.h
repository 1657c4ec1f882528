// Handling of every message that arrives on a socket entry: header and transaction checks,
// the answer cache, and the dispatch on the control word.
#pragma once

#include <cstdint>
#include <sys/socket.h>

// One received message as the handlers see it.
struct amb_request {
    int index;  // entry it arrived on
    int length; // bytes received
    const sockaddr_storage *peer;
    uint8_t *msg;
    uint32_t cw;
    uint32_t tn;
    uint32_t token;
    uint32_t flow;
    int payload_len;  // payload bytes that were received (at most the declared length)
    const uint8_t *payload;
};

using amb_ctl_fn = int (*)(const amb_request &request);

// Command response status codes.
enum AmbStatusCode {
    AMB_OK = 0,
    AMB_ERR_BAD_PARAM = -811,
    AMB_ERR_NO_FLOW = -812,
    AMB_ERR_SOCKET = -814,
    AMB_ERR_NO_ENTRY = -815,
    AMB_ERR_RESERVED = -819,
    AMB_ERR_GENERAL = -820,
    AMB_ERR_SCAN = -821,
    AMB_ERR_UNSUPPORTED = -822,
    AMB_ERR_HANDSHAKE = -824,
};

int handle_pkt(int index, int length, const sockaddr_storage *peer, uint8_t *msg);
uint32_t amb_check_header(const uint8_t *msg, bool take_stamp);
int amb_check_transaction_number(int index, uint32_t cw, uint32_t tn);
void amb_count_ctlpkt(int length);
// Answers the request with a command response to its source (status, the system error number).
void amb_answer(const amb_request &request, int status, int sys_errno = 0);
// The flow entry (1 to the last) that holds the request's flow number, or -1 after the log line.
int amb_request_flow_entry(const amb_request &r);

// Handlers, by module.
int amb_ctl_status(const amb_request &r);
int amb_ctl_reserve(const amb_request &r);
int amb_ctl_release(const amb_request &r);
int amb_ctl_stat_clear_all(const amb_request &r);
int amb_ctl_stat_clear(const amb_request &r);
int amb_ctl_flow_setup(const amb_request &r);
int amb_ctl_flow_destroy(const amb_request &r);
int amb_ctl_flow_connect(const amb_request &r);
int amb_ctl_flow_disconnect(const amb_request &r);
int amb_ctl_flow_listen(const amb_request &r);
int amb_ctl_data(const amb_request &r);
int amb_ctl_tx_start(const amb_request &r);
int amb_ctl_tx_stop(const amb_request &r);
int amb_ctl_stat_read(const amb_request &r);
int amb_ctl_learning(const amb_request &r);
int amb_ctl_scan_results(const amb_request &r);
int amb_ctl_if_info(const amb_request &r);
int amb_ctl_if_change(const amb_request &r);
int amb_ctl_oid(const amb_request &r);
int amb_ctl_scan(const amb_request &r);
int amb_ctl_wifi_connect(const amb_request &r);
int amb_ctl_wifi_disconnect(const amb_request &r);
int amb_ctl_repos_request(const amb_request &r);
int amb_ctl_register_resp(const amb_request &r);
int amb_ctl_ignore(const amb_request &r);
// Messages without a handling of their own: counted as unknown commands, no answer.
int amb_ctl_unknown(const amb_request &r);
