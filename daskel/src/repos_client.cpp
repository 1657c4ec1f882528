/*
 * Keeps this machine registered with a repository server. A registration carries the host name and
 * the private addresses, marks an answer as pending and arms the renewal timer; when the timer
 * fires, the same request goes out again, which keeps the cycle running. An accepted answer clears
 * the mark and stores the id and public address that the server reports, and a later unregister
 * request sends these back. The state is shared in globals, so the channel must be opened, and
 * amb_repos_addr resolved, before anything is sent.
 */
#include "repos_client.h"

#include "answers.h"
#include "fdlist.h"
#include "iftable.h"
#include "platform.h"
#include "repos_wire.h"
#include "reservation.h"
#include "request_log.h"
#include "settings.h"
#include "state.h"
#include "timers.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

// Both the destination of the requests and the one source from which a register answer is
// accepted.
sockaddr_storage amb_repos_addr;
char amb_host_name[REPOS_HOST_NAME_LEN];
uint32_t amb_repos_own_id;
uint32_t amb_repos_pub_len;
uint8_t amb_repos_pub_addr[16];
uint32_t amb_repos_pub_port;
// Set with each registration sent and cleared by an accepted answer. Still being set when the
// timer fires means that the server did not answer.
bool amb_repos_register_pending;
// Not touched by amb_repos_reset_client, because amb_repos_open_channel reads the test settings
// before it resets the client and the value must survive that.
uint64_t amb_repos_renew_us = REPOS_RENEW_US;

namespace {

constexpr int REG_REQ_LEN = AMB_HDR_LEN + REG_REQ_PAYLOAD + AMB_TRAILER_LEN;       // 444
constexpr int UNREG_REQ_LEN = AMB_HDR_LEN + RECORD_MSG_PAYLOAD + AMB_TRAILER_LEN;  // 472

// The entry that carries the client's messages: the repository entry when the advertised
// port is the repository port (a TCP control channel), otherwise the control entry.
int client_entry()
{
    return amb_adv_port == amb_repos_port ? amb_repos_index() : 0;
}

// Up to eight private address records from the interface table, each with the advertised
// port; their number.
uint32_t put_private_records(uint8_t *records)
{
    // The interface table is filled on demand, so a registration also works before anything else
    // has listed the interfaces.
    if (amb_num_ifs == 0) {
        amb_OS_freeInterfaceTable();
        AmbLogDetailScope details;  // the interface listing
        amb_OS_enumerateAllInterfaces();
    }
    if (amb_num_ifs == 0)
        amb_OS_log_error("No valid ifs ??? No private addresses ??\n");
    uint32_t count = 0;
    // Table rows are used from index 1, so the last valid index equals amb_num_ifs.
    for (uint32_t i = 1; i <= amb_num_ifs && i < uint32_t(AMB_IF_TABLE_SIZE) && count < REPOS_MAX_PRIVATE; ++i) {
        const addr_record &a = amb_if_table[i].addr;
        // Leaves out rows without an address, with one too long for the record, or with one whose
        // first byte is 0, such as 0.0.0.0.
        if (a.length == 0 || a.length > REPOS_ADDR_BYTES || a.addr[0] == 0)
            continue;
        // Placed by count and not by i, so skipped rows leave no gaps: if row 1 is skipped, row 2
        // becomes the first record.
        put_endpt_addr(records + int(count) * ENDPT_ADDR_LEN, a.length, a.addr, amb_adv_port);
        ++count;
    }
    return count;
}

// Copies no terminator and stops one byte short of the field, so the message buffer must be zeroed
// beforehand.
void put_host_name(uint8_t *field)
{
    memcpy(field, amb_host_name, strnlen(amb_host_name, REPOS_NAME_LEN - 1));
}

// length covers header, payload and trailer. The message is counted before it is sent, so a failed
// send is in the count too.
int send_to_server(int index, uint8_t *buf, int length)
{
    amb_finish_answer(buf, length);
    repos_count_sent(length);
    return repos_send(index, buf, length, &amb_repos_addr);
}

void arm_renewal()
{
    amb_clock_update();
    amb_timer_add(0, amb_repos_renew_us, AMB_TIMER_REPOS_REREGISTER);
}

// Compares the address and port fields alone; comparing the whole structures would also compare
// bytes that carry no meaning.
bool same_socket_address(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != AF_INET || b.ss_family != AF_INET)
        return false;
    const sockaddr_in &x = reinterpret_cast<const sockaddr_in &>(a);
    const sockaddr_in &y = reinterpret_cast<const sockaddr_in &>(b);
    return x.sin_addr.s_addr == y.sin_addr.s_addr && x.sin_port == y.sin_port;
}

} // namespace

bool amb_repos_is_client()
{
    return amb_repos_server.has_value() && !amb_repos_role;
}

// Also clears the server address, so it has to run before getreposaddr and not after it.
void amb_repos_reset_client()
{
    memset(&amb_repos_addr, 0, sizeof amb_repos_addr);
    memset(amb_host_name, 0, sizeof amb_host_name);
    amb_repos_own_id = 0;
    amb_repos_pub_len = 0;
    memset(amb_repos_pub_addr, 0, sizeof amb_repos_pub_addr);
    amb_repos_pub_port = 0;
    amb_repos_register_pending = false;
}

int amb_send_register_req(int index)
{
    uint8_t buf[AMB_BUF_SIZE] = {};
    repos_build_header(buf, REG_REQ_PAYLOAD, amb_current_tn, CTL_REPOS_REG_REQ, amb_rsv_token, amb_version_field());
    uint8_t *p = buf + AMB_HDR_LEN;
    put_host_name(p);
    amb_put32(p + REG_REQ_TYPE, 1);
    // put_private_records writes the records and returns their number, so the count always matches
    // what was written. Unused records stay zero from the cleared buffer.
    amb_put32(p + REG_REQ_COUNT, put_private_records(p + REG_REQ_PRIVATE));
    int result = send_to_server(index, buf, REG_REQ_LEN);
    // Set whatever the send returned, and the timer is armed as well, so a failed send is reported
    // and tried again at the next renewal.
    amb_repos_register_pending = true;
    arm_renewal();
    return result;
}

void register_endpt()
{
    if (!amb_repos_is_client())
        return;
    // Nothing is sent and no timer is armed here, so the renewal cycle does not start from this
    // call.
    if (amb_adv_port == 0) {
        amb_OS_log_error("%s: Registering with source port 0. Invalid!\n", "register_endpt");
        return;
    }
    amb_send_register_req(client_entry());
}

// Takes over the server's answer. A message that fails a check is logged and dropped with the
// stored registration and the pending mark unchanged, so the proper answer can still arrive
// afterwards.
int amb_ctl_register_resp(const amb_request &r)
{
    const char *who = "amb_handle_register_resp";
    amb_clock_update();
    if (!amb_repos_register_pending) {
        amb_OS_log_error("%s: no registration is pending; register answer dropped\n", who);
        return 0;
    }
    if (!same_socket_address(*r.peer, amb_repos_addr)) {
        amb_OS_log_error("%s: register answer not from the repository server; dropped\n", who);
        return 0;
    }
    // Has to come before any field of the record is read.
    if (r.payload_len < ENDPT_RECORD_LEN) {
        amb_OS_log_error("%s: register answer of %d payload bytes is too short; dropped\n", who, r.payload_len);
        return 0;
    }
    const uint8_t *public_record = r.payload + ENDPT_REC_PUBLIC;
    uint32_t length = amb_get32(public_record);
    // The length comes from the message and sets the size of the copy below, so it may not exceed
    // the 16 bytes of amb_repos_pub_addr.
    if (length > sizeof amb_repos_pub_addr) {
        amb_OS_log_error("%s: public address length %u is above %d; register answer dropped\n", who, length,
                         int(sizeof amb_repos_pub_addr));
        return 0;
    }
    amb_repos_register_pending = false;
    amb_repos_own_id = amb_get32(r.payload + ENDPT_REC_ID);
    amb_repos_pub_len = length;
    // Clears the old address first: a 4-byte address leaves the other 12 bytes zero.
    memset(amb_repos_pub_addr, 0, sizeof amb_repos_pub_addr);
    memcpy(amb_repos_pub_addr, public_record + 4, length);
    // The record holds a 4-byte length, 16 address bytes whatever the length says, and then the
    // port, at 4 + 16 = 20.
    amb_repos_pub_port = amb_get32(public_record + 20);
    amb_OS_log_error("%s: registered with id %u\n", who, amb_repos_own_id);
    return 0;
}

// Sends back the id and public address from the last accepted answer; before one has come, these
// are all zero. It neither marks an answer as pending nor arms the timer.
int amb_send_unregister_req(int index)
{
    uint8_t buf[AMB_BUF_SIZE] = {};
    repos_build_header(buf, RECORD_MSG_PAYLOAD, amb_current_tn, CTL_REPOS_UNREG_REQ, amb_rsv_token,
                       amb_version_field());
    uint8_t *p = buf + AMB_HDR_LEN;
    put_host_name(p);
    amb_put32(p + ENDPT_REC_ID, amb_repos_own_id);
    amb_put32(p + ENDPT_REC_TYPE, 1);
    amb_put32(p + ENDPT_REC_COUNT, put_private_records(p + ENDPT_REC_PRIVATE));
    put_endpt_addr(p + ENDPT_REC_PUBLIC, amb_repos_pub_len, amb_repos_pub_addr, amb_repos_pub_port);
    return send_to_server(index, buf, UNREG_REQ_LEN);
}

void unregister_endpt()
{
    if (amb_repos_is_client())
        amb_send_unregister_req(client_entry());
}

void amb_repos_rearm_timer()
{
    if (amb_repos_is_client())
        arm_renewal();
}

// Registers again whether or not the last request was answered; a missing answer only adds a log
// line. The new request arms the timer for the next round.
void amb_repos_timer_expired(uint32_t)
{
    if (amb_repos_register_pending)
        amb_OS_log_error("%s: Repository Server not responding\n", "amb_proc");
    register_endpt();
}
