/*
 * Converts addresses and names between socket, table and message form and sends the messages built
 * from them. A relay answer shows the order of work: repos_build_header, the payload,
 * amb_finish_answer, then repos_send. Ports are in host order in a ba_addr and in network order in
 * a socket address, while the address bytes are copied between the two unchanged.
 */
#include "repos_wire.h"

#include "answers.h"
#include "fdlist.h"
#include "platform.h"
#include "state.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>

uint32_t ba_key(const ba_addr &a)
{
    const uint8_t *b = a.kind == 2 ? a.addr + 12 : a.addr;
    uint32_t le = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return le & 0x3FF;
}

bool ba_equal(const ba_addr &a, const ba_addr &b)
{
    // The bound on length comes before memcmp, which could otherwise read past addr. Two empty
    // addresses are equal.
    return a.length == b.length && a.length <= REPOS_ADDR_BYTES && memcmp(a.addr, b.addr, a.length) == 0
           && a.port == b.port;
}

void convert_sa2ba(const sockaddr_storage &sa, ba_addr &ba)
{
    memset(&ba, 0, sizeof ba);
    if (sa.ss_family != AF_INET) {
        amb_OS_log_error("%s: Invalid address family.\n", "convert_sa2ba");
        return;
    }
    const sockaddr_in &in = reinterpret_cast<const sockaddr_in &>(sa);
    ba.kind = 1;
    ba.length = 4;
    memcpy(ba.addr, &in.sin_addr.s_addr, 4);
    ba.port = ntohs(in.sin_port);
}

int convert_ba2sa(const ba_addr &ba, sockaddr_storage &sa)
{
    memset(&sa, 0, sizeof sa);
    if (ba.kind != 1) {
        amb_OS_log_error("%s: Invalid address family.\n", "convert_ba2sa");
        return -1;
    }
    sockaddr_in &in = reinterpret_cast<sockaddr_in &>(sa);
    in.sin_family = AF_INET;
    memcpy(&in.sin_addr.s_addr, ba.addr, 4);
    in.sin_port = htons(ba.port);
    return 0;
}

void put_endpt_addr(uint8_t *p, uint32_t length, const uint8_t *bytes, uint32_t port)
{
    // A longer length is cut to 16 in both the word and the copy, so the bytes cannot run into the
    // port at offset 20.
    uint32_t n = length <= REPOS_ADDR_BYTES ? length : REPOS_ADDR_BYTES;
    memset(p, 0, ENDPT_ADDR_LEN);
    amb_put32(p, n);
    memcpy(p + 4, bytes, n);
    amb_put32(p + 20, port);
}

void put_endpt_addr(uint8_t *p, const ba_addr &a)
{
    put_endpt_addr(p, a.length, a.addr, a.port);
}

void repos_copy_name(char *dest, const uint8_t *field)
{
    size_t n = strnlen(reinterpret_cast<const char *>(field), REPOS_NAME_LEN - 1);
    memcpy(dest, field, n);
    memset(dest + n, 0, REPOS_NAME_LEN - n);
}

void repos_build_header(uint8_t *buf, uint32_t payload_len, uint32_t tn, uint32_t cw, uint32_t token,
                        uint32_t version)
{
    amb_build_answer_header(buf, payload_len, tn, cw);
    // Written after amb_build_answer_header, so these values stand whatever it puts there.
    amb_put32(buf + AMB_OFF_TOKEN, token);
    amb_put32(buf + AMB_OFF_VERSION, version);
}

int repos_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    fd_list_entry &e = fd_list[index];
    // Socket 0 counts as no socket here; errno is set by hand because no system call has done so.
    if (!e.ops.send_to_peer || e.socket == 0) {
        errno = ENOTCONN;
        return -1;
    }
    amb_OS_flush_log();  // the lines of a request are out before its answer
    return e.ops.send_to_peer(index, buf, length, dest ? dest : &e.peer);
}

void repos_count_sent(int length)
{
    amb_ctl_counters.tx_packets += 1;
    amb_ctl_counters.tx_bytes += uint64_t(length);
}

int amb_send_relay_resp(int index, int32_t status, const sockaddr_storage *dest, uint32_t version,
                        uint32_t token)
{
    uint8_t buf[AMB_BUF_SIZE] = {};
    repos_build_header(buf, RELAY_RESP_LEN - AMB_HDR_LEN - AMB_TRAILER_LEN, amb_current_tn, CTL_REPOS_RELAY_RESP,
                       token, version);
    uint8_t *p = buf + AMB_HDR_LEN;
    amb_put32(p, uint32_t(status));
    amb_put32(p + 4, 0);
    const char *text = strerror(0);
    size_t n = strnlen(text, AMB_TEXT_MAX);
    // The text has the 128 bytes from offset 8 up to its length word at 136.
    memcpy(p + 8, text, n);
    amb_put32(p + 136, uint32_t(n));
    amb_finish_answer(buf, RELAY_RESP_LEN);
    repos_count_sent(RELAY_RESP_LEN);
    int result = repos_send(index, buf, RELAY_RESP_LEN, dest);
    if (result < 0)
        amb_OS_log_error("%s: Failed Sending relay response\n", "amb_send_relay_resp");
    return result;
}
