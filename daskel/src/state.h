// Agent-wide status words: capabilities, reservation status, control counters, gap aggregates.
#pragma once

#include <cstdint>

constexpr uint16_t AMB_CAP_REPORT = 0x01;
constexpr uint16_t AMB_CAP_LOOPBACK = 0x02;
constexpr uint16_t AMB_CAP_SINK = 0x04;
constexpr uint16_t AMB_CAP_SOURCE = 0x08;
constexpr uint16_t AMB_CAP_RESET = 0x10;
constexpr uint16_t AMB_CAP_IF_REPORT = 0x1000;
// Set by an agent that runs on an ecosystem traffic device, beside its console.
constexpr uint16_t AMB_CAP_ECOSYSTEM = 0x2000;
constexpr uint8_t AMB_STATUS_RESERVED = 0x01;
constexpr uint8_t AMB_PROTOCOL_VERSION = 3;
constexpr uint32_t AMB_BINDING_CAPS = 29;  // l2_enet, ip, udp, tcp

// The platform's capability word after a reset (desktop 0x101F, handheld 0x001F).
extern uint16_t amb_platform_caps;

extern uint16_t amb_caps;
extern uint8_t amb_version;
extern uint8_t amb_status;
extern uint32_t amb_binding_caps;
extern uint32_t amb_current_tn;
// Signature stamp of the request being handled, in ns and in µs.
extern uint64_t amb_req_stamp_ns;
extern uint64_t amb_req_stamp_us;

struct amb_control_counters {
    uint64_t rx_packets;
    uint64_t rx_bytes;
    uint64_t tx_packets;
    uint64_t tx_bytes;
    uint64_t unknown;
};
extern amb_control_counters amb_ctl_counters;

struct amb_gap_aggregates {
    uint64_t local_min, local_max, local_sum, local_count;
    uint64_t sig_min, sig_max, sig_sum, sig_count;
};
extern amb_gap_aggregates amb_gaps;
extern uint64_t amb_arrival_ring[8];
extern int amb_arrival_slot;
extern uint64_t amb_reset_time;

// Interface table counters, filled by the interface layer.
extern uint32_t amb_num_ifs;
extern uint32_t amb_num_active_ifs;
extern uint32_t amb_if_mask;

uint32_t amb_version_field();
void amb_reset_state();
void amb_clear_interfaces();
