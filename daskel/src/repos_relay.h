// Relayed requests at an agent that is not the server: a relay message (62) wraps a request
// for this agent; its answer is captured instead of sent and goes back wrapped.
#pragma once

#include "control.h"

#include <cstdint>
#include <sys/socket.h>

// Handles a relay message; the inner request's result.
int amb_handle_relay_msg(const amb_request &r);
// Sends the captured answer wrapped in a relay message to dest for endpoint dest_id.
int amb_send_relay_msg(int index, const sockaddr_storage *dest, uint32_t dest_id);
// Send-to-peer of the UDP entries: captures what the control or repository entry would send
// while a relayed request is handled (data packets excepted), else sends.
int amb_common_pre_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
// Drops any relaying state (start-up).
void amb_relay_reset();
