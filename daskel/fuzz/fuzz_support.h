// What the fuzz targets share: an agent clock they drive, a freshly reset agent, loopback
// peers, the reading of one input record and the check of a message the agent built.
#pragma once

#include "checksum.h"
#include "fdlist.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "wire.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

inline uint64_t fuzz_ns;

inline uint64_t fuzz_clock()
{
    return fuzz_ns;
}

// Defaults, state and timers as at start, every entry free and no flow statistics.
inline void fuzz_reset_tables()
{
    amb_set_defaults();
    amb_reset_state();
    amb_timer_init();
    for (int i = 0; i < AMB_FD_MAX; ++i)
        reset_fd_entry(i);
    memset(flow_stats, 0, sizeof flow_stats);
}

inline sockaddr_storage fuzz_loopback(uint16_t port)
{
    sockaddr_storage a = {};
    sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&a);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in->sin_port = htons(port);
    return a;
}

// Takes one record off the input: head bytes, the last two of them its length, then that many
// bytes (fewer where the input ends). What the receive path hands on: at most a buffer, zeroed
// behind the datagram. Gives the number of bytes in buf.
template <size_t N>
size_t fuzz_take_record(const uint8_t *&data, size_t &size, size_t head, uint8_t (&buf)[N])
{
    size_t length = size_t(data[head - 2]) << 8 | data[head - 1];
    data += head;
    size -= head;
    if (length > size)
        length = size;
    size_t n = length < N ? length : N;
    memset(buf, 0, N);
    memcpy(buf, data, n);
    data += length;
    size -= length;
    return n;
}

// A message the agent built itself is whole: signed, of its declared length, summing to
// 0x3704 as it goes on the wire.
inline void fuzz_check_built(const uint8_t *buf, int length)
{
    if (length < AMB_HDR_LEN + AMB_TRAILER_LEN || length > AMB_BUF_SIZE)
        __builtin_trap();
    if (amb_get_le(buf + 11, 4) != amb_crc32(buf, 11) || buf[15] != AMB_SIG_END)
        __builtin_trap();
    if (amb_ones_sum(buf, length) != AMB_CHECKSUM_TARGET)
        __builtin_trap();
    if (int(amb_get32(buf + AMB_OFF_PAYLOAD_LEN)) != length - AMB_HDR_LEN - AMB_TRAILER_LEN)
        __builtin_trap();
}
