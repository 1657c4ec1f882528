/*
 * Lets one main program at a time hold the agent. A reserve request resets the state, closes the
 * flows, copies the holder's token, tag and broker from the message, and sets the reserved bit
 * only once the interfaces have been listed. Release clears that bit first, then the holder's
 * data. The bit in amb_status alone decides whether the agent is held; the other fields only
 * describe the holder.
 */
#include "reservation.h"

#include "answers.h"
#include "wire.h"
#include "control.h"
#include "fdlist.h"
#include "iflayer.h"
#include "platform.h"
#include "repos_client.h"
#include "request_log.h"
#include "state.h"
#include "timers.h"
#include "wifi_connect.h"

#include <cstring>

uint32_t amb_rsv_token;
uint8_t amb_binding_tag[AMB_TAG_MAX];
uint32_t amb_binding_tag_len;
uint32_t amb_broker_addr;
uint32_t amb_broker_service;

namespace {
constexpr int RESERVE_PAYLOAD_MIN = 140;  // tag, its length, broker address and service
}

bool amb_is_reserved()
{
    return (amb_status & AMB_STATUS_RESERVED) != 0;
}

// Leaves the reserved bit as it is; whoever ends a reservation clears that separately.
void amb_clear_reservation()
{
    amb_rsv_token = 0;
    memset(amb_binding_tag, 0, sizeof amb_binding_tag);
    amb_binding_tag_len = 0;
    amb_broker_addr = 0;
    amb_broker_service = 0;
}

void amb_close_all_flows(bool remove_qos)
{
    // Entry 0 is the control channel, which has to outlive the flows, so the walk starts at 1.
    for (int i = 1; i <= amb_last_flow_index(); ++i) {
        fd_list_entry &e = fd_list[i];
        if (remove_qos && e.socket != 0)
            amb_OS_delQoS(i);
        if (!amb_entry_free(i) && e.ops.close)
            e.ops.close(i);
        clear_flow_stats(i);
        reset_fd_entry(i);
    }
}

int amb_ctl_reserve(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_RSRV_REQ called\n", "handle_pkt");
    if (amb_is_reserved()) {
        amb_answer(r, AMB_ERR_RESERVED);
        return 0;
    }
    if (r.payload_len < RESERVE_PAYLOAD_MIN) {
        amb_OS_log_error("%s: CTL_RSRV_REQ: payload of %d bytes is too short\n", "handle_pkt", r.payload_len);
        amb_answer(r, AMB_ERR_BAD_PARAM);
        return 0;
    }
    amb_reset_state();
    // Counted after the reset, which zeroes the control counters.
    amb_count_ctlpkt(r.length);
    amb_clear_all_flow_stats();
    amb_close_all_flows(false);
    fd_list[r.index].last_tn = r.tn;

    amb_rsv_token = r.token;
    uint32_t tag_len = amb_get32(r.payload + AMB_TAG_MAX);
    // A claimed length of 200 is stored as 128, so the copy stays within both the tag field and
    // amb_binding_tag.
    amb_binding_tag_len = tag_len < AMB_TAG_MAX ? tag_len : AMB_TAG_MAX;
    memset(amb_binding_tag, 0, sizeof amb_binding_tag);
    memcpy(amb_binding_tag, r.payload, amb_binding_tag_len);
    amb_broker_addr = amb_get32(r.payload + 132);
    amb_broker_service = amb_get32(r.payload + 136);
    memcpy(&fd_list[r.index].peer, r.peer, 16);

    int listed;
    {
        AmbLogDetailScope details;  // the interface listing
        listed = amb_OS_enumerateAllInterfaces();
    }
    if (!listed) {
        // The reserved bit is not set yet, so only the holder's data and peer are undone; flows
        // closed above stay closed.
        amb_clear_reservation();
        memset(&fd_list[r.index].peer, 0, sizeof fd_list[r.index].peer);
        amb_answer(r, AMB_ERR_GENERAL);
        return 0;
    }
    amb_status |= AMB_STATUS_RESERVED;
    amb_timer_init();
    amb_repos_rearm_timer();
    amb_OS_armInterfacePoll();
    amb_save_fallback_networks();
    amb_refresh_source = 0;
    amb_OS_pollInterfaces();
    amb_answer(r, AMB_OK);
    return 0;
}

int amb_ctl_release(const amb_request &r)
{
    amb_status &= uint8_t(~AMB_STATUS_RESERVED);
    amb_close_all_flows(false);
    amb_clear_reservation();
    amb_timer_init();
    amb_repos_rearm_timer();
    amb_OS_armInterfacePoll();
    amb_reset_state();
    amb_clear_all_flow_stats();
    amb_OS_releaseQoS();
    amb_clear_interfaces();
    amb_refresh_source = 0;
    amb_answer(r, AMB_OK);
    return 0;
}
