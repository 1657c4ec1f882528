/*
 * Moves a wireless interface to a requested network and follows the attempt with a timer.
 * amb_wifi_connect chooses the BSSIDs, stores the request in the interface's connect record,
 * answers it and starts the first attempt; amb_connect_timeout later reads that record to note
 * success, try again or give up. The answer therefore says that the request was accepted, not that
 * the link came up; the outcome goes into the record's state. Fallback and disconnect both join
 * the SSID stored by amb_save_fallback_networks, so that has to run before them.
 */
#include "wifi_connect.h"

#include "iflayer.h"
#include "iftable.h"
#include "platform.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <cstring>

namespace {

void log_bssid(const char *format, const uint8_t *b)
{
    amb_OS_log_error(format, b[0], b[1], b[2], b[3], b[4], b[5]);
}

// The timer's key is the interface index, which comes back as the handler's argument. The handler
// is registered on each arming, so no separate set-up call is needed.
void arm_connect_timeout(uint32_t index, uint64_t timeout_us)
{
    amb_timer_handlers[AMB_TIMER_CONNECT_TIMEOUT] = amb_connect_timeout;
    amb_timer_add(index, timeout_us, AMB_TIMER_CONNECT_TIMEOUT);
}

// The strongest scanned BSS of exactly this SSID (the first one on a tie); -1 for none.
int strongest_bss(const if_entry &e, const uint8_t *ssid, uint32_t ssid_len)
{
    int best = -1;
    // Starts below real signal levels, so the first match is taken. With matches at -70, -55 and
    // -55, the second is kept.
    int32_t best_rssi = -65535;
    uint32_t count = e.scan_count <= AMB_SCAN_MAX ? e.scan_count : AMB_SCAN_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const scan_entry &s = e.scans[i];
        if (amb_ssid_equal(s.ssid, s.ssid_len, ssid, ssid_len) && s.rssi > best_rssi) {
            best = int(i);
            best_rssi = s.rssi;
        }
    }
    return best;
}

// Passes a BSSID count of 0, so the candidates of the last request do not restrict the fallback.
void connect_to_fallback(uint32_t index)
{
    wlan_connect &w = amb_if_table[index].connect;
    amb_OS_connectToAP(index, w.bssids, 0, w.fallback_ssid, w.fallback_ssid_len);
}

}  // namespace

int amb_wifi_connect(const amb_request &r, uint32_t index)
{
    using namespace connect_req;
    const uint8_t *p = r.payload;
    if_entry &e = amb_if_table[index];
    wlan_connect &w = e.connect;
    amb_OS_log_error("%s: if_index = %d\n", "handle_pkt", int(index));
    w.connect_flag = amb_get32(p + FLAG);
    w.connect_type = amb_get32(p + TYPE);
    memset(w.bssids, 0, sizeof w.bssids);
    w.bssid_count = 0;

    uint8_t current[6] = {};
    if (amb_OS_getInterfaceBssid(index, current))
        log_bssid("doConnectToAP: Interface currently connected to bssid - %02x:%02x:%02x:%02x:%02x:%02x\n", current);
    else
        amb_OS_log_error("doConnectToAP: Interface not connected to a valid BSSID \n");

    uint32_t ssid_len = amb_get32(p + SSID_LEN);
    // The length comes from the request, so it is capped before it bounds the SSID comparison and
    // the copy into w.ssid.
    ssid_len = ssid_len < AMB_SSID_MAX ? ssid_len : AMB_SSID_MAX;
    if (w.connect_type == AMB_CONNECT_BY_RSSI) {
        amb_OS_log_error("%s: connect_type is amb_client_connect_type_rssi \n", "handle_pkt");
        int best = strongest_bss(e, p + SSID, ssid_len);
        if (best >= 0) {
            memcpy(w.bssids[0], e.scans[best].bssid, 6);
            w.bssid_count = 1;
            log_bssid("doConnectToAP: preferred bssid is - %02x:%02x:%02x:%02x:%02x:%02x\n", w.bssids[0]);
        } else {
            // The count stays 0 and the connect still goes ahead, by SSID alone.
            amb_OS_log_error("%s: No bssid found to connect \n", "handle_pkt");
        }
    } else if (w.connect_type == AMB_CONNECT_BY_BSSID) {
        amb_OS_log_error("%s: connect_type is amb_client_connect_type_bssid \n", "handle_pkt");
        memcpy(w.bssids, p + BSSIDS, sizeof w.bssids);
        uint32_t count = amb_get32(p + BSSID_COUNT);
        w.bssid_count = count < AMB_CONNECT_BSSIDS ? count : AMB_CONNECT_BSSIDS;
    } else {
        amb_OS_log_error("%s: connect_type is amb_client_connect_type_ssid \n", "handle_pkt");
    }

    amb_OS_pollInterfaces();
    // The shortcut needs exactly one wanted BSSID, the interface on it, and layer 3 up; an
    // association without a working network layer is connected anew. It starts no attempt and arms
    // no time-out.
    if (w.bssid_count == 1 && amb_OS_getInterfaceBssid(index, current) && memcmp(current, w.bssids[0], 6) == 0
        && amb_newest_change(e).l3_state == AMB_L3_UP) {
        log_bssid("doConnectToAP: Interface already connected to preferred bssid - %02x:%02x:%02x:%02x:%02x:%02x\n",
                  current);
        amb_answer(r, AMB_OK);
        return 0;
    }

    memset(w.ssid, 0, sizeof w.ssid);
    memcpy(w.ssid, p + SSID, ssid_len);
    w.ssid_len = ssid_len;
    w.attempt_limit = amb_get32(p + ATTEMPTS);
    // Milliseconds to microseconds, widened first: 5000000 ms times 1000 would overflow 32 bits.
    w.timeout_us = uint64_t(amb_get32(p + TIMEOUT)) * 1000;
    w.rssi = int32_t(amb_get32(p + RSSI));
    // Counts retries only; the connect below is not included.
    w.attempts = 0;
    amb_answer(r, AMB_OK);
    w.state = AMB_CONNECT_CONNECTING;
    amb_OS_connectToAP(index, w.bssids, w.bssid_count, w.ssid, w.ssid_len);
    arm_connect_timeout(index, w.timeout_us);
    return 0;
}

// Disconnecting means joining the fallback network. No time-out is armed, so this join is not
// retried here.
int amb_wifi_disconnect(const amb_request &r, uint32_t index)
{
    amb_answer(r, AMB_OK);
    connect_to_fallback(index);
    return 0;
}

void amb_connect_timeout(uint32_t index)
{
    amb_OS_pollInterfaces();
    amb_OS_log_error("CONNECT_TIMEOUT handler for if_index %d\n", int(index));
    if (!amb_if_in_range(index))
        return;  // the table was emptied or rebuilt since the connect
    if_entry &e = amb_if_table[index];
    wlan_connect &w = e.connect;
    const if_change &newest = amb_newest_change(e);
    // Association alone is not enough: without layer 3 the attempt counts as failed and is
    // repeated.
    if (newest.l2_state == AMB_WLAN_L2_CONNECTED && newest.l3_state == AMB_L3_UP) {
        amb_OS_log_error("CONNECT_TIMEOUT::Client has successfully connected on if_index %d\n", int(index));
        w.state = AMB_CONNECT_CONNECTED;
        return;
    }
    // With a limit of 3, the time-outs that find attempts at 0 to 3 each try again, and the one
    // that finds 4 ends the series.
    if (w.attempts > w.attempt_limit) {
        if (w.connect_flag & AMB_CONNECT_FLAG_FALLBACK) {
            amb_OS_log_error("CONNECT_TIMEOUT::Retry limit has been reached for if_index %d. "
                             "Connecting back to fallback SSID\n", int(index));
            connect_to_fallback(index);
            // No time-out follows the fallback join, so this handler does not move the state on to
            // connected.
            w.state = AMB_CONNECT_CONNECTING;
        } else {
            amb_OS_log_error("CONNECT_TIMEOUT::Retry limit has been reached for if_index %d. "
                             "Interface in disconnected state\n", int(index));
            w.state = AMB_CONNECT_DISCONNECTED;
        }
        w.attempts = 0;
        return;
    }
    amb_OS_connectToAP(index, w.bssids, w.bssid_count, w.ssid, w.ssid_len);
    w.attempts += 1;
    amb_OS_log_error("CONNECT_TIMEOUT::Retry attempt (%d) for if_index %d\n", int(w.attempts), int(index));
    w.state = AMB_CONNECT_CONNECTING;
    // Each retry waits the same time again; the chain ends with success, the limit or an index
    // that has left the table.
    arm_connect_timeout(index, w.timeout_us);
}

void amb_save_fallback_networks()
{
    // Starts at 1, so interface 0 gets no fallback saved. Each record is cleared first, which
    // leaves a length of 0 for interfaces that are not wireless and lets no earlier fallback
    // survive.
    for (uint32_t i = 1; amb_if_in_range(i); ++i) {
        wlan_connect &w = amb_if_table[i].connect;
        memset(w.fallback_ssid, 0, sizeof w.fallback_ssid);
        w.fallback_ssid_len = 0;
        if (amb_if_table[i].type == AMB_IF_WIRELESS)
            w.fallback_ssid_len = uint32_t(amb_OS_getInterfaceSsid(i, w.fallback_ssid));
    }
}
