/*
 * Cuts whole agent messages out of a buffer that a TCP reader fills at its end. Each call drops
 * bytes up to the next possible start, checks the payload length once enough bytes are there, and
 * copies out one message when all of it is held. The caller owns the buffer and fill count, which
 * carry the remainder over to the next call.
 */
#include "tcp_framing.h"

#include "layers.h"
#include "platform.h"
#include "traffic.h"
#include "wire.h"

#include <cstring>

namespace {

constexpr int MAGIC_END = AMB_OFF_MAGIC + 4;

// A message can start at offset k: its kind byte, and its magic when that is there yet.
bool may_start(const uint8_t *held, uint32_t fill, uint32_t k)
{
    if (held[k] != AMB_SIG_CONTROL && held[k] != AMB_SIG_DATA)
        return false;
    // While the magic is not fully held, the kind byte alone decides; a later call tests the
    // position again with more bytes.
    return k + MAGIC_END > fill || amb_get32(held + k + AMB_OFF_MAGIC) == AMB_MAGIC;
}

void drop_front(uint8_t *held, uint32_t *fill, uint32_t count)
{
    memmove(held, held + count, *fill - count);
    *fill -= count;
}

} // namespace

int amb_tcp_take_message(uint8_t *held, uint32_t *fill, uint8_t *out, int out_size)
{
    uint32_t k = 0;
    while (k < *fill && !may_start(held, *fill, k))
        ++k;
    if (k > 0) {
        amb_OS_log_error("%s: skipped %u bytes that start no message\n", "amb_TCP_recv", unsigned(k));
        amb_TCP_dump(held, int(k));
        drop_front(held, fill, k);
    }
    if (*fill < uint32_t(AMB_HDR_LEN + AMB_TRAILER_LEN))
        return 0;
    int32_t pay_size = int32_t(amb_get32(held + AMB_OFF_PAYLOAD_LEN));
    if (pay_size < 0) {
        amb_OS_log_error("%s: In saved payload, pay_size(%d) is negative. rx_valid_bytes = %d\n", "amb_TCP_recv",
                         int(pay_size), int(*fill));
        *fill = 0;
        return -1;
    }
    // The cap comes before the addition so that a huge length cannot overflow the int. A payload
    // of 1404 gives 1460 and passes; 1405 gives 1461 and is refused.
    int size = pay_size > AMB_TCP_MESSAGE_MAX ? AMB_TCP_MESSAGE_MAX + 1 : pay_size + AMB_DATA_OVERHEAD;
    if (size > AMB_TCP_MESSAGE_MAX || size > out_size) {
        amb_OS_log_error("%s: In saved payload, pay_size(%d) greater than MAX value of %d. rx_valid_bytes = %d\n",
                         "amb_TCP_recv", int(pay_size), AMB_TCP_MESSAGE_MAX, int(*fill));
        *fill = 0;
        return -1;
    }
    if (*fill < uint32_t(size))
        return 0;
    memcpy(out, held, size_t(size));
    drop_front(held, fill, uint32_t(size));
    return size;
}
