/*
 * Fixes the numbers that requests return from controlWord() and that futures compare against
 * incoming messages.
 */
#pragma once

#include <QtGlobal>

// Control words of the agent control protocol (header offset 28).
namespace AmbControl {

// Unscoped with a quint32 base, so a name can be returned or compared as a header word without a
// cast.
enum : quint32 {
    CTL_DATA = 0x01,
    CTL_DATA_LOOP = 0x02,
    CTL_DATA_TS = 0x03,
    CTL_DATA_LOOP_TS = 0x04,
    CTL_TRAFFIC = 0x08,
    CTL_TX_STRT = 0x11,
    CTL_TX_STOP = 0x12,
    CTL_STAT_CLR_ALL = 0x20,
    CTL_STAT_RD = 0x21,
    CTL_STAT_CLR = 0x22,
    CTL_SCAN_RESULTS_REQ = 0x23,
    CTL_IF_INFO_REQ = 0x24,
    CTL_IF_CHANGE_INFO_REQ = 0x25,
    CTL_OID_REQ = 0x26,
    CTL_SCAN_RESULTS_RESP = 0x2E,
    CTL_STAT_RESP = 0x2F,
    CTL_IF_INFO_RESP = 0x30,
    // Answer numbers follow no common offset from their requests: 0x25 leads to 0x31, yet 0x23
    // leads to 0x2E.
    CTL_IF_CHANGE_INFO_RESP = 0x31,
    CTL_OID_RESP = 0x32,
    CTL_REPOS_UNREG_REQ = 0x36,
    CTL_REPOS_REG_REQ = 0x38,
    CTL_REPOS_REG_RESP = 0x39,
    CTL_REPOS_LIST_REQ = 0x3A,
    CTL_REPOS_LIST_RESP = 0x3B,
    CTL_REPOS_QUERY_REQ = 0x3C,
    CTL_REPOS_QUERY_RESP = 0x3D,
    CTL_REPOS_RELAY_REQ = 0x3E,
    CTL_REPOS_RELAY_RESP = 0x3F,
    CTL_CLNT_CONNECT = 0x40,
    CTL_CLNT_DISCONNECT = 0x41,
    CTL_CAP_REQ = 0x80,
    CTL_CAP_RESP = 0x81,
    CTL_RSRV_REQ = 0x82,
    CTL_RLS_REQ = 0x84,
    CTL_FLOW_SETUP = 0x85,
    CTL_FLOW_DES = 0x86,
    CTL_CONNECT = 0x87,
    CTL_DISCONNECT = 0x88,
    CTL_LISTEN = 0x89,
    CTL_SCAN_REQ = 0x8A,
    CTL_LEARNING = 0x8B,
    // AmbFuture::decodeMessage handles this word itself; doDecodeMessage gets the others.
    CMD_RESPONSE_MSG = 0x8F,
};

} // namespace AmbControl
