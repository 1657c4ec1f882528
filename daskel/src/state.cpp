/*
 * Holds the agent's status, capabilities and counters, which amb_reset_state returns to their
 * starting values at start-up and on each accepted reserve or release.
 */
#include "state.h"

#include "platform.h"

#include <cstring>

uint16_t amb_platform_caps = 0x101F;
uint16_t amb_caps;
uint8_t amb_version;
uint8_t amb_status;
uint32_t amb_binding_caps;
uint32_t amb_current_tn;
uint64_t amb_req_stamp_ns;
uint64_t amb_req_stamp_us;
amb_control_counters amb_ctl_counters;
amb_gap_aggregates amb_gaps;
uint64_t amb_arrival_ring[8];
int amb_arrival_slot;
uint64_t amb_reset_time;
uint32_t amb_num_ifs;
uint32_t amb_num_active_ifs;
uint32_t amb_if_mask;

uint32_t amb_version_field()
{
    // Version 2 with caps 0x101F and status 0 gives 0x02101F00.
    return uint32_t(amb_version) << 24 | uint32_t(amb_caps) << 8 | amb_status;
}

void amb_reset_state()
{
    amb_caps = amb_platform_caps;
    amb_version = AMB_PROTOCOL_VERSION;
    // Drops the reserved bit too, so a reservation must set it afterwards.
    amb_status = 0;
    amb_binding_caps = AMB_BINDING_CAPS;
    amb_ctl_counters = {};
    amb_gaps = {};
    // Lets the first measured gap become the minimum.
    amb_gaps.local_min = UINT64_MAX;
    amb_gaps.sig_min = UINT64_MAX;
    memset(amb_arrival_ring, 0, sizeof amb_arrival_ring);
    // The next arrival advances to slot 0.
    amb_arrival_slot = 7;
    amb_reset_time = amb_clock(0);
}

void amb_clear_interfaces()
{
    amb_OS_freeInterfaceTable();
    amb_num_ifs = 0;
    amb_num_active_ifs = 0;
    amb_if_mask = 0;
}
