// The answers the agent builds: common header and trailer, the command response, the status
// answer, and the cache of the last answer for repeated requests.
#pragma once

#include "wire.h"

#include <cstdint>
#include <sys/socket.h>

constexpr int AMB_RESP_LEN = 260;       // command response
constexpr int AMB_CAP_RESP_LEN = 540;   // status answer
constexpr int AMB_TEXT_MAX = 128;

// The shared answer buffer and the length of the last answer built there.
extern uint8_t amb_resp_buf[AMB_BUF_SIZE];
extern int amb_resp_len;

// Writes the common header of an answer (signature with the request's stamp and CRC, header words).
void amb_build_answer_header(uint8_t *buf, uint32_t payload_len, uint32_t tn, uint32_t cw);
// Writes the 12-byte trailer of a message of length bytes, with its payload checksum.
void amb_finish_answer(uint8_t *buf, int length);
// Command response to dest (the control entry's peer when dest is null); the send's result.
int amb_send_resp_msg(int status, int sys_errno, uint32_t tn, const sockaddr_storage *dest);
// Status answer (not cached) to dest.
int amb_send_cap_resp_msg(uint32_t tn, const sockaddr_storage *dest);
// Sends the cached answer again, unchanged, to dest.
int amb_resend_last_resp(const sockaddr_storage *dest);
// Sends a built message through the control entry.
int amb_send_on_control(const uint8_t *buf, int length, const sockaddr_storage *dest);
