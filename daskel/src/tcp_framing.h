// Agent messages out of a TCP byte stream: the reassembly buffer of an entry gives whole
// messages one at a time and skips bytes that cannot start one.
#pragma once

#include <cstdint>

constexpr int AMB_TCP_REASSEMBLY = 8192;

// Takes the next whole message from the first *fill bytes of held into out (out_size bytes):
// its length; 0 while it is incomplete; -1 when its header gives an impossible length (the
// held bytes are then dropped). Bytes before the next possible header start are dropped.
int amb_tcp_take_message(uint8_t *held, uint32_t *fill, uint8_t *out, int out_size);
