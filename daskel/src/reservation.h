// The reservation that a main program holds on the agent.
#pragma once

#include <cstdint>

constexpr int AMB_TAG_MAX = 128;

extern uint32_t amb_rsv_token;
extern uint8_t amb_binding_tag[AMB_TAG_MAX];
extern uint32_t amb_binding_tag_len;
extern uint32_t amb_broker_addr;
extern uint32_t amb_broker_service;

bool amb_is_reserved();
void amb_clear_reservation();
// Closes, clears and resets every flow entry (the control and repository entries stay).
void amb_close_all_flows(bool remove_qos);
