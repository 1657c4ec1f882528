/*
 * Computes the two checks a message carries: a CRC-32 over its first 11 bytes and a 16-bit
 * ones'-complement checksum that brings the whole message to a fixed sum. The CRC lies inside the
 * summed bytes, so signing comes first. A data packet is built once in full; its sequence and
 * stamp can then be replaced and the checksum corrected from the signature alone, without summing
 * the payload again.
 */
#include "checksum.h"

#include "settings.h"
#include "state.h"
#include "wire.h"

#include <cstring>

namespace {
uint32_t crc_table[256];
bool crc_ready;
}

void amb_crc32_init()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crc_table[i] = c;
    }
    crc_ready = true;
}

uint32_t amb_crc32(const uint8_t *bytes, int count)
{
    if (!crc_ready)
        amb_crc32_init();
    uint32_t c = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
        c = crc_table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

void amb_sign_header(uint8_t *msg)
{
    amb_put_le(msg + 11, amb_crc32(msg, 11), 4);
}

uint16_t amb_ones_sum(const uint8_t *bytes, int count, uint16_t start)
{
    uint32_t s = start;
    int i = 0;
    for (; i + 1 < count; i += 2)
        s += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (i < count)
        s += uint32_t(bytes[i] << 8);
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    return uint16_t(s);
}

void amb_payload_checksum(uint8_t *loc, const uint8_t *msg, int count)
{
    uint16_t s = amb_ones_sum(msg, count);
    // Ones'-complement subtraction 0x3704 - s: a borrow takes one more away.
    uint32_t c = uint32_t(AMB_CHECKSUM_TARGET) - s;
    // For s = 0x4000 the 16-bit difference is 0xF704 and one less is 0xF703; adding 0x4000 and
    // folding the carry gives 0x3704 again.
    if (s > AMB_CHECKSUM_TARGET)
        c -= 1;
    loc[0] = 0;
    loc[1] = 0;
    amb_put16(loc + 2, uint16_t(c));
}

void amb_adjust_checksum(const uint8_t *old_bytes, const uint8_t *new_bytes, int count, uint8_t *loc)
{
    // HC' = ~(~HC + sum(~m) + sum(m')), all in 16-bit ones'-complement arithmetic.
    uint32_t s = uint16_t(~amb_get16(loc));
    int i = 0;
    for (; i + 1 < count; i += 2) {
        s += uint16_t(~uint16_t(old_bytes[i] << 8 | old_bytes[i + 1]));
        s += uint16_t(new_bytes[i] << 8 | new_bytes[i + 1]);
    }
    if (i < count) {
        s += uint16_t(~uint16_t(old_bytes[i] << 8));
        s += uint16_t(new_bytes[i] << 8);
    }
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    // For example, with checksum 0x24D0 and one word going from 1 to 3, s folds to 0xDB31 and the
    // result is 0x24CE, lower by the 2 the data gained.
    amb_put16(loc, uint16_t(~s));
}

int amb_build_data_pkt(uint32_t flow_id, uint8_t *buf, int payload_size, uint32_t fill)
{
    int n = payload_size > AMB_DATA_PAYLOAD_MAX ? AMB_DATA_PAYLOAD_MAX : (payload_size < 0 ? 0 : payload_size);
    buf[0] = AMB_SIG_DATA;
    amb_put_le(buf + 1, flow_id, 3);
    // Sequence and stamp start as zero; amb_update_signature fills them in.
    memset(buf + 4, 0, 7);
    buf[15] = AMB_SIG_END;
    amb_sign_header(buf);
    amb_put32(buf + AMB_OFF_MAGIC, AMB_MAGIC);
    amb_put32(buf + AMB_OFF_PAYLOAD_LEN, uint32_t(n));
    amb_put32(buf + AMB_OFF_TN, amb_data_tn);
    amb_put32(buf + AMB_OFF_CW, 8);
    amb_put32(buf + AMB_OFF_FLOW, 0);
    amb_put32(buf + AMB_OFF_VERSION, amb_version_field());
    uint8_t word[4];
    amb_put32(word, fill);
    for (int i = 0; i < n; ++i)
        buf[AMB_HDR_LEN + i] = word[i % 4];
    memset(buf + AMB_HDR_LEN + n, 0, 8);
    amb_payload_checksum(buf + AMB_HDR_LEN + n + 8, buf, AMB_HDR_LEN + n + 8);
    return n + AMB_HDR_LEN + AMB_TRAILER_LEN;
}

void amb_update_signature(uint8_t *msg, uint8_t sequence, uint64_t stamp_ns, int payload_size)
{
    // Clamped as in amb_build_data_pkt, and payload_size must be the one given there, since it
    // locates the checksum: a payload of 100 puts it at byte 154, after 44 header bytes, the
    // payload and 10 zero bytes.
    int n = payload_size > AMB_DATA_PAYLOAD_MAX ? AMB_DATA_PAYLOAD_MAX : (payload_size < 0 ? 0 : payload_size);
    uint8_t old_sig[AMB_SIG_LEN];
    memcpy(old_sig, msg, AMB_SIG_LEN);
    msg[4] = sequence;
    amb_put_le(msg + 5, stamp_ns, 6);
    amb_sign_header(msg);
    amb_adjust_checksum(old_sig, msg, AMB_SIG_LEN, msg + n + 54);
}
