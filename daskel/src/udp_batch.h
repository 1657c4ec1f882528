// Batched datagram I/O of traffic flows: the packets a source has due go out in one system
// call, and a sink or loopback entry takes what waits on its socket in one call and hands
// it out one message at a time.
#pragma once

#include <cstdint>
#include <sys/socket.h>

constexpr int AMB_UDP_BATCH = 32;

// Sends count messages to dest on the entry's socket in one call: the number sent (0 when the
// first would block), or -1 with errno.
int amb_udp_send_batch(int index, uint8_t *const *bufs, const int *lens, int count, const sockaddr_storage *dest);

// Receives as amb_UDP_recv does, for a sink or loopback entry.
bool amb_udp_batching(int index);
int amb_udp_recv_batched(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg);
// Messages taken from the entry's socket and not handed out yet.
bool amb_udp_batch_held(int index);
// Drops what the entry's socket left behind (on its close).
void amb_udp_batch_forget(int index);
