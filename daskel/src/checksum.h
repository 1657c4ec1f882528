// The signature's CRC-32 and the trailer's 16-bit ones'-complement payload checksum.
#pragma once

#include <cstdint>

constexpr uint16_t AMB_CHECKSUM_TARGET = 0x3704;  // ones'-complement sum of a finished message
constexpr int AMB_DATA_PAYLOAD_MAX = 2400;

void amb_crc32_init();
uint32_t amb_crc32(const uint8_t *bytes, int count);
// CRC-32 of signature bytes 0-10 into bytes 11-14, least significant byte first.
void amb_sign_header(uint8_t *msg);
// 16-bit ones'-complement sum (RFC 1071) of count bytes; an odd last byte is a high byte.
uint16_t amb_ones_sum(const uint8_t *bytes, int count, uint16_t start = 0);
// Two zero bytes at loc, then the checksum of msg's first count bytes at loc + 2.
void amb_payload_checksum(uint8_t *loc, const uint8_t *msg, int count);
// Incremental update (RFC 1624) of the checksum at loc for count bytes changed from old to new.
void amb_adjust_checksum(const uint8_t *old_bytes, const uint8_t *new_bytes, int count, uint8_t *loc);
// Data packet (control word 8) of payload size n (cut to 2400); returns its length n + 56.
int amb_build_data_pkt(uint32_t flow_id, uint8_t *buf, int payload_size, uint32_t fill);
// Re-stamps a data packet (sequence, time stamp) and keeps its CRC and checksum right.
void amb_update_signature(uint8_t *msg, uint8_t sequence, uint64_t stamp_ns, int payload_size);
