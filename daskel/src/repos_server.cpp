/*
 * Serves the registration table to endpoints and forwards relay messages between them.
 * amb_repos_server_dispatch refreshes the clock, drops expired entries and then passes the request
 * to its handler, which checks the payload length, turns addresses into table form and works on
 * repos_table. Answers go to the datagram's source through the entry it came in on, except that
 * unregistering sends none. The sender is known by its source address: registration stores it as
 * the public address, and unregistering and relaying compare against it.
 */
#include "repos_server.h"

#include "answers.h"
#include "fdlist.h"
#include "platform.h"
#include "repos_table.h"
#include "repos_wire.h"
#include "reservation.h"
#include "timers.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

// A payload shorter than its layout is dropped unanswered, so that no short datagram draws
// a longer answer.
bool long_enough(const amb_request &r, int needed, const char *who)
{
    if (r.payload_len >= needed)
        return true;
    amb_OS_log_error("%s: payload of %d bytes is shorter than the %d of its layout; dropped\n", who,
                     r.payload_len, needed);
    return false;
}

// An address record of the payload in table form, through the arrival entry's set-address
// operation; false (and the empty address) when the layer cannot take its length.
bool convert_record(int index, const uint8_t *record, ba_addr &out)
{
    memset(&out, 0, sizeof out);
    // The family stays zero if set_address writes nothing, and the check below then reports the
    // failure.
    sockaddr_storage sa = {};
    auto set_address = fd_list[index].ops.set_address;
    if (!set_address)
        return false;
    set_address(amb_get32(record), record + 4, htonl(amb_get32(record + 20)), &sa);
    if (sa.ss_family != AF_INET)
        return false;
    convert_sa2ba(sa, out);
    return true;
}

void log_bad_record(const uint8_t *record)
{
    amb_OS_log_error("%s: Addr len %d Addr Port %d\n", "convert_record", int(amb_get32(record)),
                     int(amb_get32(record + 20)));
}

// Converts the first count private records; false when any of them could not be converted.
bool convert_privates(const amb_request &r, const uint8_t *records, uint32_t count, ba_addr *out,
                      const char *who, const char *fail_format)
{
    // A bad record does not end the loop: its slot stays empty and the rest are still converted.
    // The caller must have bounded count by REPOS_MAX_PRIVATE, the size of out.
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *record = records + int(i) * ENDPT_ADDR_LEN;
        if (!convert_record(r.index, record, out[i])) {
            amb_OS_log_error(fail_format, who, int(i));
            log_bad_record(record);
            all = false;
        }
    }
    return all;
}

// Answer 57 or 61: the record of id and 60 zero bytes.
void send_record_answer(const amb_request &r, uint32_t cw, uint32_t id, int32_t status, const char *who,
                        const char *fail_text)
{
    constexpr int length = AMB_HDR_LEN + RECORD_MSG_PAYLOAD + AMB_TRAILER_LEN;
    uint8_t buf[AMB_BUF_SIZE] = {};
    // Status shares the version word. With 0 the word is the plain server version; a negative
    // status such as -850 already has the version's bits set and goes out unchanged as 0xFFFFFCAE.
    repos_build_header(buf, RECORD_MSG_PAYLOAD, r.tn, cw, amb_rsv_token, REPOS_SERVER_VERSION | uint32_t(status));
    repos_fill_endpt_record(id, buf + AMB_HDR_LEN);
    amb_finish_answer(buf, length);
    if (repos_send(r.index, buf, length, r.peer) < 0)
        amb_OS_log_error("%s: %s\n", who, fail_text);
}

bool private_count_fits(uint32_t count, const char *who)
{
    if (count <= REPOS_MAX_PRIVATE)
        return true;
    amb_OS_log_error("%s: Private address count %u is above %d; refused\n", who, count, REPOS_MAX_PRIVATE);
    return false;
}

} // namespace

int repos_register_endpt(const amb_request &r)
{
    const char *who = "repos_register_endpt";
    if (!long_enough(r, REG_REQ_PAYLOAD, who))
        return 0;
    const uint8_t *p = r.payload;
    int32_t status = 0;
    uint32_t id = 0;
    uint32_t count = amb_get32(p + REG_REQ_COUNT);
    // A refused count skips the table, and id 0 then makes the answer an all-zero record with the
    // error status.
    if (!private_count_fits(count, who)) {
        status = REPOS_ERR_REGISTER;
    } else {
        ba_addr pub;
        convert_sa2ba(*r.peer, pub);
        ba_addr privates[REPOS_MAX_PRIVATE] = {};
        if (!convert_privates(r, p + REG_REQ_PRIVATE, count, privates, who,
                              "%s: Unable to cvt private addr %d bytes while registering endpt\n"))
            status = REPOS_ERR_REGISTER;
        char name[REPOS_NAME_LEN];
        repos_copy_name(name, p);
        id = repos_add_entry(name, amb_get32(p + REG_REQ_TYPE), count, privates, pub);
        if (id == 0) {
            status = REPOS_ERR_REGISTER;
            amb_OS_log_error("%s: Unable to register new endpt.\n", who);
        } else {
            // Relay messages for this endpoint leave through the entry it last registered on.
            repos_table[id].reg_entry = uint16_t(r.index);
        }
    }
    send_record_answer(r, CTL_REPOS_REG_RESP, id, status, who, "Failed Sending register response");
    return 0;
}

// Removes by id when the payload gives one from 1 to 999, else by name and private addresses.
// Either way the stored public address must equal the datagram's source, port included. An id in
// range that fails this check is not retried by name.
int repos_unregister_endpt(const amb_request &r)
{
    const char *who = "repos_unregister_endpt";
    if (!long_enough(r, RECORD_MSG_PAYLOAD, who))
        return 0;
    const uint8_t *p = r.payload;
    char name[REPOS_NAME_LEN];
    repos_copy_name(name, p);
    ba_addr source;
    convert_sa2ba(*r.peer, source);
    uint32_t given = amb_get32(p + ENDPT_REC_ID);
    uint32_t count = amb_get32(p + ENDPT_REC_COUNT);
    uint32_t removed = 0;
    if (given > 0 && given < uint32_t(REPOS_MAX_ID)) {
        const repos_entry &e = repos_table[given];
        if (repos_id_in_use(given) && ba_equal(e.pub, source)) {
            // The stored name and first private address select the bucket here, so the payload's
            // name need not match.
            ba_addr key = e.private_count > 0 ? e.privates[0] : ba_addr{};
            char own_name[REPOS_NAME_LEN];
            memcpy(own_name, e.name, sizeof own_name);
            removed = repos_remove_entry(own_name, key, e.pub);
        }
    } else if (private_count_fits(count, who)) {
        ba_addr privates[REPOS_MAX_PRIVATE] = {};
        convert_privates(r, p + ENDPT_REC_PRIVATE, count, privates, who,
                         "%s: Unable to cvt private addr %d bytes while de-registering endpt\n");
        // An endpoint without private addresses was filed under the empty address.
        uint32_t tries = count > 0 ? count : 1;
        // Entries are filed under their first private address alone, so the given addresses are
        // tried as the key in turn until one removes an entry: with three given, a match on the
        // second leaves the third untried.
        for (uint32_t i = 0; i < tries && removed == 0; ++i)
            removed = repos_remove_entry(name, privates[i], source);
    }
    if (removed != 0)
        amb_OS_log_error("Removed repository entry for %s at index %d.\n", name, int(removed));
    else
        amb_OS_log_error("Unable to remove repository entry for %s.\n", name);
    return 0;
}

// Pages through the table by position among the entries in use, not by id. The total in the first
// word lets the requester go on: start 3 and end 5 give the fourth to sixth entries.
int repos_generate_list_resp(const amb_request &r)
{
    const char *who = "repos_generate_list_resp";
    if (!long_enough(r, LIST_REQ_PAYLOAD, who))
        return 0;
    int32_t start = int32_t(amb_get32(r.payload));
    int32_t end = int32_t(amb_get32(r.payload + 4));
    uint32_t ids[LIST_RESP_RECORDS];
    int count = repos_list(start, end, ids, LIST_RESP_RECORDS);

    // The 1136 payload bytes are two count words, three records of 356 bytes and 60 zero bytes: 8
    // + 1068 + 60.
    constexpr int length = AMB_HDR_LEN + LIST_RESP_PAYLOAD + AMB_TRAILER_LEN;
    uint8_t buf[AMB_BUF_SIZE] = {};
    repos_build_header(buf, LIST_RESP_PAYLOAD, r.tn, CTL_REPOS_LIST_RESP, amb_rsv_token, REPOS_SERVER_VERSION);
    uint8_t *p = buf + AMB_HDR_LEN;
    amb_put32(p, repos_in_use);
    amb_put32(p + 4, uint32_t(count));
    for (int i = 0; i < count; ++i)
        repos_fill_endpt_record(ids[i], p + 8 + i * ENDPT_RECORD_LEN);
    amb_finish_answer(buf, length);
    if (repos_send(r.index, buf, length, r.peer) < 0)
        amb_OS_log_error("%s: Failed Sending list response\n", who);
    return 0;
}

int repos_generate_query_resp(const amb_request &r)
{
    const char *who = "repos_generate_query_resp";
    if (!long_enough(r, QUERY_REQ_READ, who))
        return 0;
    ba_addr addr;
    if (!convert_record(r.index, r.payload + REPOS_NAME_LEN, addr)) {
        amb_OS_log_error("%s: Unable to cvt addr bytes while genrating query response\n", who);
        log_bad_record(r.payload + REPOS_NAME_LEN);
    }
    char name[REPOS_NAME_LEN];
    repos_copy_name(name, r.payload);
    uint32_t id = repos_find_entry(name, addr);
    if (id == 0)
        amb_OS_log_error("%s: Did not find entry in hash table\n", who);
    // A miss is also answered with status 0; the requester can tell it by the zero id in the
    // record.
    send_record_answer(r, CTL_REPOS_QUERY_RESP, id, 0, who, "Failed Sending query response");
    return 0;
}

int repos_handle_relay_req(const amb_request &r)
{
    const char *who = "repos_handle_relay_req";
    if (!long_enough(r, RELAY_HDR_WORDS, who))
        return 0;
    uint32_t dest = amb_get32(r.payload);
    uint32_t src = amb_get32(r.payload + 4);
    uint32_t inner = amb_get32(r.payload + 8);
    amb_OS_log_error("Relay msg Src Id %d Dest Id %d Tnum %d\n", int(src), int(dest), int(r.tn));

    // The request counts as refused until the tests below have passed. The range test comes first
    // because the later ones, and their log lines, index repos_table. The source test keeps an
    // endpoint from relaying under another's id, and the length test bounds the copy into forward.
    int32_t status = REPOS_ERR_RELAY;
    ba_addr source;
    convert_sa2ba(*r.peer, source);
    if (src >= uint32_t(REPOS_MAX_ID) || dest >= uint32_t(REPOS_MAX_ID))
        amb_OS_log_error("Invalid Relay msg Src Id %d Dest Id %d exceeds max.\n", int(src), int(dest));
    else if (!repos_id_in_use(src))
        amb_OS_log_error("Invalid Relay msg Src Id %d Unique id for entry %d\n", int(src), int(repos_table[src].id));
    else if (!repos_id_in_use(dest))
        amb_OS_log_error("Invalid Relay msg Dest Id %d Unique id for entry %d\n", int(dest),
                         int(repos_table[dest].id));
    else if (!ba_equal(repos_table[src].pub, source))
        amb_OS_log_error("Invalid Relay msg Src Id %d: not sent from its registered address\n", int(src));
    else if (inner > uint32_t(r.payload_len - RELAY_HDR_WORDS))
        amb_OS_log_error("Invalid Relay msg inner length %u: only %d bytes follow\n", inner,
                         r.payload_len - RELAY_HDR_WORDS);
    else if (r.length > RELAY_MSG_LEN)
        amb_OS_log_error("Invalid Relay msg of %d bytes: a forwarded relay msg holds %d\n", r.length, RELAY_MSG_LEN);
    else
        status = 0;

    uint32_t token = amb_get32(r.msg + AMB_OFF_TOKEN);
    // Sent before forwarding, so status 0 means the message was accepted; later failures are just
    // logged.
    amb_send_relay_resp(r.index, status, r.peer, REPOS_SERVER_VERSION | uint32_t(status), token);
    if (status != 0)
        return 0;

    const repos_entry &to = repos_table[dest];
    sockaddr_storage target;
    if (convert_ba2sa(to.pub, target) != 0)
        return 0;
    // A shorter message is padded with zeros to 1460 bytes. Its header is copied unchanged, so the
    // destination sees the sender's transaction number and token.
    uint8_t forward[RELAY_MSG_LEN] = {};
    memcpy(forward, r.msg, size_t(r.length));
    if (repos_send(to.reg_entry, forward, RELAY_MSG_LEN, &target) < 0)
        amb_OS_log_error("%s: Failed forward relay msg\n", who);
    return 0;
}

int amb_repos_server_dispatch(const amb_request &r)
{
    // The sweep needs the current time, and the handlers after it then find no outdated entry.
    amb_clock_update();
    repos_sweep_expired(amb_now);
    switch (r.cw) {
    case CTL_REPOS_REG_REQ: return repos_register_endpt(r);
    case CTL_REPOS_UNREG_REQ: return repos_unregister_endpt(r);
    case CTL_REPOS_LIST_REQ: return repos_generate_list_resp(r);
    case CTL_REPOS_QUERY_REQ: return repos_generate_query_resp(r);
    case CTL_REPOS_RELAY_REQ: return repos_handle_relay_req(r);
    default: return 0;
    }
}
