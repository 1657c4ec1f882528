// Byte layout of the agent message: big-endian accessors, header offsets and control words.
#pragma once

#include <cstdint>

constexpr int AMB_HDR_LEN = 44;      // signature and seven header words
constexpr int AMB_TRAILER_LEN = 12;  // trailer of every message the agent builds
constexpr int AMB_SIG_LEN = 16;
constexpr int AMB_BUF_SIZE = 4096;   // receive buffer, answer buffer, message buffers

constexpr uint32_t AMB_MAGIC = 0x1F87C3A5;
constexpr uint8_t AMB_SIG_CONTROL = 0xCC;
constexpr uint8_t AMB_SIG_DATA = 0xDD;
constexpr uint8_t AMB_SIG_END = 0xE2;

// Header offsets.
constexpr int AMB_OFF_MAGIC = 16;
constexpr int AMB_OFF_PAYLOAD_LEN = 20;
constexpr int AMB_OFF_TN = 24;
constexpr int AMB_OFF_CW = 28;
constexpr int AMB_OFF_TOKEN = 32;
constexpr int AMB_OFF_FLOW = 36;
constexpr int AMB_OFF_VERSION = 40;

// Control words.
enum : uint32_t {
    CTL_DATA = 1,
    CTL_DATA_LOOP = 2,
    CTL_DATA_TS = 3,
    CTL_DATA_LOOP_TS = 4,
    CTL_TRAFFIC = 8,
    CTL_TX_STRT = 17,
    CTL_TX_STOP = 18,
    CTL_STAT_CLR_ALL = 32,
    CTL_STAT_RD = 33,
    CTL_STAT_CLR = 34,
    CTL_SCAN_RESULTS_REQ = 35,
    CTL_IF_INFO_REQ = 36,
    CTL_IF_CHANGE_INFO_REQ = 37,
    CTL_OID_REQ = 38,
    CTL_SCAN_RESULTS_RESP = 46,
    CTL_STAT_RESP = 47,
    CTL_IF_INFO_RESP = 48,
    CTL_IF_CHANGE_INFO_RESP = 49,
    CTL_OID_RESP = 50,
    CTL_REPOS_UNREG_REQ = 54,
    CTL_REPOS_REG_REQ = 56,
    CTL_REPOS_REG_RESP = 57,
    CTL_REPOS_LIST_REQ = 58,
    CTL_REPOS_LIST_RESP = 59,
    CTL_REPOS_QUERY_REQ = 60,
    CTL_REPOS_QUERY_RESP = 61,
    CTL_REPOS_RELAY_REQ = 62,
    CTL_REPOS_RELAY_RESP = 63,
    CTL_CLNT_CONNECT = 64,
    CTL_CLNT_DISCONNECT = 65,
    CTL_CAP_REQ = 128,
    CTL_CAP_RESP = 129,
    CTL_RSRV_REQ = 130,
    CTL_RLS_REQ = 132,
    CTL_FLOW_SETUP = 133,
    CTL_FLOW_DES = 134,
    CTL_CONNECT = 135,
    CTL_DISCONNECT = 136,
    CTL_LISTEN = 137,
    CTL_SCAN_REQ = 138,
    CTL_LEARNING = 139,
    CMD_RESPONSE_MSG = 143,
};

inline uint32_t amb_get32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void amb_put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline void amb_put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline uint16_t amb_get16(const uint8_t *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

inline void amb_put64(uint8_t *p, uint64_t v)
{
    amb_put32(p, uint32_t(v >> 32));
    amb_put32(p + 4, uint32_t(v));
}

// Little-endian fields of the signature (flow id, time stamp).
inline uint64_t amb_get_le(const uint8_t *p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline void amb_put_le(uint8_t *p, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i, v >>= 8)
        p[i] = uint8_t(v);
}

// Payload bytes of a received message that can be read: the declared payload length,
// but never more than what arrived behind the header.
inline int amb_payload_avail(const uint8_t *msg, int length)
{
    if (length <= AMB_HDR_LEN)
        return 0;
    uint32_t declared = amb_get32(msg + AMB_OFF_PAYLOAD_LEN);
    uint32_t received = uint32_t(length - AMB_HDR_LEN);
    return int(declared < received ? declared : received);
}
