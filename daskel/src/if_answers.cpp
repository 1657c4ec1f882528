/*
 * Answers the interface requests: scan results, interface details, change records, driver values
 * and the start of a scan. Where fresh data is needed, an answer function first asks the platform
 * layer, and a failure that matters is sent back as a plain status. Otherwise begin_answer zeroes
 * the shared answer buffer, an amb_put function fills the payload from the interface table or the
 * value read, and send_answer adds header and trailer and sends it. That order matters, because
 * the fill functions skip empty or inapplicable fields and rely on them being zero already.
 * Interface indexes are used as table subscripts without a check here, so callers must pass valid
 * ones.
 */
#include "if_answers.h"

#include "answers.h"
#include "fdlist.h"
#include "iflayer.h"
#include "platform.h"
#include "wire.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int P = AMB_HDR_LEN;  // payload offset

// The record takes 24 bytes: family, length, four bytes left untouched, then up to 16 address
// bytes. The length written is the limited one, so it matches the bytes copied.
void put_addr(uint8_t *p, const addr_record &a)
{
    amb_put16(p, a.family);
    uint16_t length = a.length <= 16 ? a.length : 16;
    amb_put16(p + 2, length);
    memcpy(p + 8, a.addr, length);
}

void put_scan_entry(uint8_t *p, const scan_entry &s)
{
    // One limited length serves both the copy and the reported field, so a reader is not told of
    // more bytes than the field holds.
    uint32_t ssid_len = s.ssid_len <= AMB_SSID_MAX ? s.ssid_len : AMB_SSID_MAX;
    memcpy(p, s.ssid, ssid_len);
    amb_put32(p + 32, ssid_len);
    // The rates array is copied in full whatever the count; rate_count at offset 52 tells how many
    // of its entries apply.
    memcpy(p + 36, s.rates, AMB_RATES_MAX);
    amb_put32(p + 52, s.rate_count <= AMB_RATES_MAX ? s.rate_count : AMB_RATES_MAX);
    memcpy(p + 56, s.bssid, 6);
    amb_put16(p + 62, s.capability);
    amb_put32(p + 64, uint32_t(s.rssi));
    amb_put32(p + 72, s.channel);
    amb_put32(p + 76, s.privacy);
    amb_put32(p + 80, s.bss_mode);
}

// The WLAN block that the interface-info answer and each change record share.
void put_wlan_fields(uint8_t *p, const uint8_t *bssid, const uint8_t *ssid, uint32_t ssid_len, int32_t rssi,
                     uint32_t phy, uint32_t auth, uint32_t cipher)
{
    // The block spans 64 bytes, so in a change record, where it starts at offset 12, it ends at
    // 76, ahead of the timestamp at 108.
    ssid_len = ssid_len <= AMB_SSID_MAX ? ssid_len : AMB_SSID_MAX;
    memcpy(p, bssid, 6);
    memcpy(p + 8, ssid, ssid_len);
    amb_put32(p + 40, ssid_len);
    amb_put32(p + 44, uint32_t(rssi));
    amb_put32(p + 48, AMB_NOISE_NOT_MEASURED);
    amb_put32(p + 52, phy);
    amb_put32(p + 56, auth);
    amb_put32(p + 60, cipher);
}

void put_change(uint8_t *p, const if_change &c, bool wireless)
{
    if (c.l2_state == 0)
        return;  // an empty slot stays zero
    amb_put32(p, c.l2_state);
    amb_put32(p + 4, c.l3_state);
    amb_put32(p + 8, c.link_speed);
    if (wireless)
        put_wlan_fields(p + 12, c.bssid, c.ssid, c.ssid_len, c.rssi, c.phy_types, c.auth, c.cipher);
    amb_put64(p + 108, c.timestamp);
    // The address has the same layout as put_addr writes, starting at offset 116, which puts its
    // bytes at 124.
    amb_put16(p + 116, c.addr.family);
    uint16_t length = c.addr.length <= 16 ? c.addr.length : 16;
    amb_put16(p + 118, length);
    memcpy(p + 124, c.addr.addr, length);
}

// Starts an answer of length bytes in the answer buffer: zeroed, and cached for repeats.
uint8_t *begin_answer(int length)
{
    // The length must not exceed the answer buffer. Zeroing also removes what the previous answer
    // left there.
    memset(amb_resp_buf, 0, size_t(length));
    amb_resp_len = length;
    return amb_resp_buf;
}

// Header, trailer and send to the request's source; these answers are not counted.
void send_answer(const amb_request &r, uint32_t cw, int length, const char *name)
{
    // length is the whole message, so header and trailer are taken off for the payload field. The
    // transaction number comes from the control entry's last_tn, not from the request structure.
    amb_build_answer_header(amb_resp_buf, uint32_t(length - AMB_HDR_LEN - AMB_TRAILER_LEN), fd_list[0].last_tn, cw);
    amb_finish_answer(amb_resp_buf, length);
    if (amb_send_on_control(amb_resp_buf, length, r.peer) < 0)
        amb_OS_log_error("%s: %s: error = %s\n", "handle_pkt", name, strerror(errno));
}

}  // namespace

void amb_put_scan_results(uint8_t *msg, const if_entry &e, uint32_t start, uint32_t page_count)
{
    uint32_t total = e.scan_count <= AMB_SCAN_MAX ? e.scan_count : AMB_SCAN_MAX;
    uint32_t page = page_count <= AMB_SCAN_PAGE ? page_count : AMB_SCAN_PAGE;
    amb_put32(msg + P + 4, total);
    amb_put32(msg + P + 8, page);
    // start < total is tested before the subtraction, which would otherwise wrap. With total 10,
    // start 8 and page 5, entries 8 and 9 are written and the rest of the page stays zero; a start
    // of 10 or more writes none.
    for (uint32_t k = 0; k < page && start < total && k < total - start; ++k)
        put_scan_entry(msg + P + 16 + k * AMB_SCAN_ENTRY_LEN, e.scans[start + k]);
}

void amb_put_if_info(uint8_t *msg, uint32_t index, const if_entry &e)
{
    uint8_t *p = msg + P;
    amb_put32(p, index);
    amb_put32(p + 4, e.type);
    amb_put32(p + 8, e.caps);
    memcpy(p + 12, e.mac, 6);
    amb_put32(p + 20, e.link_speed);
    uint32_t name_len = e.name_len <= AMB_IF_NAME_MAX ? e.name_len : AMB_IF_NAME_MAX;
    memcpy(p + 24, e.name, name_len);
    amb_put32(p + 152, name_len);
    // For other interface types the WLAN block stays zero.
    if (e.type == AMB_IF_WIRELESS)
        put_wlan_fields(p + 156, e.bssid, e.ssid, e.ssid_len, e.rssi, e.phy_types, e.auth, e.cipher);
    put_addr(p + 252, e.addr);
    put_addr(p + 276, e.dhcp_server);
    put_addr(p + 300, e.gateway);
    put_addr(p + 324, e.dns);
    // The modulo keeps the slot number inside the array whatever newest_slot holds.
    const if_change &newest = e.changes[e.newest_slot % AMB_CHANGE_SLOTS];
    amb_put32(p + 348, newest.l2_state);
    amb_put32(p + 352, newest.l3_state);
}

void amb_put_if_change(uint8_t *msg, uint32_t index, const if_entry &e)
{
    uint8_t *p = msg + P;
    amb_put32(p, index);
    amb_put32(p + 4, e.type);
    // Records go out from oldest_slot onwards, wrapping at the end of the ring. An empty slot
    // still takes up its place as a zero record, so the offsets of the others do not shift.
    for (uint32_t k = 0; k < AMB_CHANGE_SLOTS; ++k)
        put_change(p + 8 + k * AMB_CHANGE_RECORD_LEN, e.changes[(e.oldest_slot + k) % AMB_CHANGE_SLOTS],
                   e.type == AMB_IF_WIRELESS);
}

void amb_put_oid(uint8_t *msg, uint32_t index, uint32_t code, const uint8_t *value, uint32_t length)
{
    // The limit covers both the value field in the message and the caller's buffer, which
    // amb_answer_oid sizes to the same maximum.
    uint32_t n = length <= AMB_OID_VALUE_MAX ? length : AMB_OID_VALUE_MAX;
    amb_put32(msg + P, index);
    amb_put32(msg + P + 4, code);
    amb_put32(msg + P + 8, n);
    memcpy(msg + P + 12, value, n);
}

int amb_answer_scan_results(const amb_request &r, uint32_t index, uint32_t start, uint32_t end)
{
    int entries = amb_OS_getScanResults(index, start, end);
    // No entries counts as failure just like a negative result, and the test makes the later cast
    // to unsigned harmless.
    if (entries <= 0) {
        amb_OS_log_error("%s: CTL_SCAN_RESULTS_REQ: amb_OS_getScanResults failed\n", "handle_pkt");
        amb_answer(r, AMB_ERR_SCAN);
        return 0;
    }
    uint8_t *b = begin_answer(AMB_SCAN_RESULTS_LEN);
    amb_put_scan_results(b, amb_if_table[index], start, uint32_t(entries));
    send_answer(r, CTL_SCAN_RESULTS_RESP, AMB_SCAN_RESULTS_LEN, "CTL_SCAN_RESULTS_REQ");
    return 0;
}

int amb_answer_if_info(const amb_request &r, uint32_t index)
{
    // The result is ignored on purpose of the flow here: a failed query does not stop the answer,
    // which then carries whatever speed the table holds.
    amb_OS_getInterfaceLinkSpeed(index, &amb_if_table[index].link_speed);
    if (amb_if_table[index].type == AMB_IF_WIRELESS && !amb_OS_getInterfaceWlanStats(index)) {
        amb_OS_log_error("%s: CTL_IF_INFO_REQ::getInterfaceWlanStats failed for interface index (%d)\n", "handle_pkt",
                         int(index));
        amb_answer(r, AMB_ERR_GENERAL);
        return 0;
    }
    // Polled before the payload is built, so that changes the poll makes to the table are part of
    // this answer.
    amb_OS_pollInterfaces();
    uint8_t *b = begin_answer(AMB_IF_INFO_LEN);
    amb_put_if_info(b, index, amb_if_table[index]);
    send_answer(r, CTL_IF_INFO_RESP, AMB_IF_INFO_LEN, "CTL_IF_STATS_REQ");
    return 0;
}

// Reports the stored records as they stand, without asking the platform layer first.
int amb_answer_if_change(const amb_request &r, uint32_t index)
{
    uint8_t *b = begin_answer(AMB_IF_CHANGE_LEN);
    amb_put_if_change(b, index, amb_if_table[index]);
    send_answer(r, CTL_IF_CHANGE_INFO_RESP, AMB_IF_CHANGE_LEN, "CTL_IF_STATS_REQ");
    return 0;
}

int amb_answer_oid(const amb_request &r, uint32_t index, uint32_t code)
{
    // Starts zeroed, and the query is told the buffer size; the returned length is limited again
    // in amb_put_oid.
    uint8_t value[AMB_OID_VALUE_MAX] = {};
    uint32_t returned = 0;
    if (!amb_OS_getOidValue(index, code, value, AMB_OID_VALUE_MAX, &returned)) {
        amb_OS_log_error("%s: CTL_OID_REQ failed \n", "handle_pkt");
        amb_answer(r, AMB_ERR_GENERAL);
        return 0;
    }
    uint8_t *b = begin_answer(AMB_OID_RESP_LEN);
    amb_put_oid(b, index, code, value, returned);
    send_answer(r, CTL_OID_RESP, AMB_OID_RESP_LEN, "CTL_OID_REQ");
    return 0;
}

// Only the status of starting the scan is answered; the entries found are fetched through
// amb_answer_scan_results.
int amb_answer_scan(const amb_request &r, uint32_t index)
{
    amb_answer(r, amb_OS_scanInterface(index) ? AMB_OK : AMB_ERR_GENERAL);
    return 0;
}
