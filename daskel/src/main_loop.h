// The agent's select loop.
#pragma once

#include <cstdint>
#include <sys/select.h>

// Runs the loop until a termination signal asks the agent to stop or a run has ended.
void amb_proc();
// Ends the loop after the current turn.
void amb_proc_end();
// One turn of the loop: a fast-path source tick, or one select with its dispatch.
void amb_proc_turn();
// One pass over the entries whose sockets select found readable, repeated while sink and
// loopback sockets deliver; 0.
int amb_recv_data(fd_set *readable);
// One pass over the flow entries whose sockets select found writable; 0.
int amb_send_data(fd_set *writable);
// Runs the head timer after popping it, by its type.
void amb_dispatch_timer(uint32_t key, int type);
// Reads the control entry's messages until done() holds, nothing came for quiet_us, or
// limit_us passed.
void amb_drain_control(uint64_t limit_us, uint64_t quiet_us, bool (*done)());
