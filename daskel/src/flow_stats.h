// The per-flow statistics record (40 words per socket entry), the statistics answer and the
// text result report.
#pragma once

#include <cstdint>
#include <string>

// Word numbers of a flow_stats record.
enum AmbStatWord : int {
    FS_RX_PKTS = 0,
    FS_RX_BYTES,
    FS_RX_PKT_RATE,
    FS_RX_BYTE_RATE,
    FS_TX_PKTS,
    FS_TX_BYTES,
    FS_TX_PKT_RATE,
    FS_TX_BYTE_RATE,
    FS_LOOP_PKTS,
    FS_LOOP_BYTES,
    FS_LOSS_RUN1,  // runs of 1, 2, 3, 4, 5 or more lost packets: FS_LOSS_RUN1 + 0 to 4
    FS_OOSEQ = FS_LOSS_RUN1 + 5,
    FS_LAT_SUM = 19,
    FS_LAT_COUNT,
    FS_JITTER,  // 16 times the jitter, µs
    FS_MDI_INTERVALS,
    FS_VB1,
    FS_VB2,
    FS_INTERVAL_START,
    FS_VB_MIN,
    FS_VB_MAX,
    FS_DELAY_FACTOR,
    FS_PREV_DELAY_FACTOR,
    FS_INTERVAL_BYTES,
    FS_DELAY_FACTOR_SUM,
    FS_INTERVAL_LOSSES,
    FS_MEDIA_LOSS_RATE,
    FS_MEDIA_LOSS_RATE_SUM,
    FS_TX_START,
    FS_TX_END,
    FS_RX_START,
    FS_RX_END,
    FS_TX_STOP,
};

constexpr int AMB_STAT_RESP_LEN = 724;

// Builds the statistics answer of the entry in the answer buffer for the request's flow
// number and transaction number; returns its length.
int amb_build_stat_resp(int index, uint32_t flow, uint32_t tn);
// The text result report of every entry but the repository entry.
std::string amb_stats_report_text();
// Writes the report to the file (replacing it), or to the log without a file name.
void amb_write_stats_report(const char *file);
