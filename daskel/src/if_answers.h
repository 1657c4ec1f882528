// The interface answers: scan results (46), interface info (48), interface changes (49) and
// OID values (50), built from the interface table in the answer buffer.
#pragma once

#include "control.h"
#include "iftable.h"

#include <cstdint>

constexpr int AMB_SCAN_RESULTS_LEN = 1320;
constexpr int AMB_IF_INFO_LEN = 660;
constexpr int AMB_IF_CHANGE_LEN = 1376;
constexpr int AMB_OID_RESP_LEN = 1092;
constexpr int AMB_SCAN_PAGE = 8;  // scan entries per answer
constexpr int AMB_SCAN_ENTRY_LEN = 148;
constexpr int AMB_CHANGE_RECORD_LEN = 156;
constexpr uint32_t AMB_OID_VALUE_MAX = 1024;
constexpr uint32_t AMB_NOISE_NOT_MEASURED = 0x7FFFFFFF;

// Payloads, written into a zeroed datagram (the payload starts behind the 44-byte header).
// The page holds at most 8 entries from start and never reads past the scan table.
void amb_put_scan_results(uint8_t *msg, const if_entry &e, uint32_t start, uint32_t page_count);
void amb_put_if_info(uint8_t *msg, uint32_t index, const if_entry &e);
void amb_put_if_change(uint8_t *msg, uint32_t index, const if_entry &e);
void amb_put_oid(uint8_t *msg, uint32_t index, uint32_t code, const uint8_t *value, uint32_t length);

// The requests past their capability, payload and index checks: each answers the request.
int amb_answer_scan_results(const amb_request &r, uint32_t index, uint32_t start, uint32_t end);
int amb_answer_if_info(const amb_request &r, uint32_t index);
int amb_answer_if_change(const amb_request &r, uint32_t index);
int amb_answer_oid(const amb_request &r, uint32_t index, uint32_t code);
int amb_answer_scan(const amb_request &r, uint32_t index);
