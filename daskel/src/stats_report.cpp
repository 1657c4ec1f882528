// The text result report: version line, every entry's counters and stamps, the control
// counters, the arrival stamps and the inter-packet-gap summary.
#include "flow_stats.h"

#include "fdlist.h"
#include "platform.h"
#include "state.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The 2 and 3 are the positions of the format and of its first argument, counting text as 1.
void append(std::string &text, const char *format, ...) AMB_PRINTF(2, 3);

void append(std::string &text, const char *format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole piece would have had, not what it stored. With n =
    // 200 the buffer holds 159 characters and the closing zero, so 159 are added; a negative n, a
    // formatting error, adds nothing.
    if (n > 0)
        text.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

using ull = unsigned long long;

// Indexed by word number in an entry's flow_stats record, so the order must follow those words and
// a label must exist for each from 0 to FS_OOSEQ. Each string is itself the format and takes
// exactly one unsigned long long.
const char *const counter_labels[] = {
    "RX Data Packets    = %16llu\n", "RX Data Bytes      = %16llu\n", "RX Packet Rate     = %16llu\n",
    "RX Byte Rate       = %16llu\n", "TX Data Packets    = %16llu\n", "TX Data Bytes      = %16llu\n",
    "TX Packet Rate     = %16llu\n", "TX Byte Rate       = %16llu\n", "Loopback Packets   = %16llu\n",
    "Loopback Bytes     = %16llu\n", "RX 1 Pkt Loss Num  = %16llu\n", "RX 2 Pkt Loss Num  = %16llu\n",
    "RX 3 Pkt Loss Num  = %16llu\n", "RX 4 Pkt Loss Num  = %16llu\n", "RX 5 Pkt Loss Num  = %16llu\n",
    "RX OOSEQ Pkt Num   = %16llu\n",
};

void append_entry(std::string &text, int index)
{
    const uint64_t *s = flow_stats[index];
    append(text, "Flow               = %8d\n", index);
    for (int w = 0; w <= FS_OOSEQ; ++w)
        append(text, counter_labels[w], ull(s[w]));
    // The jitter word is held at 16 times the printed value: 40 prints as 2.
    append(text, "Jitter             = %16llu\n", ull(s[FS_JITTER] >> 4));
    append(text, "Delay Factor       = %16llu\n", ull(s[FS_DELAY_FACTOR]));
    append(text, "Media Loss Rate    = %16llu\n", ull(s[FS_INTERVAL_LOSSES]));
    append(text, "TX Start Tstamp    = %16llu\n", ull(s[FS_TX_START]));
    append(text, "TX End Tstamp      = %16llu\n", ull(s[FS_TX_END]));
    append(text, "RX Start Tstamp    = %16llu\n", ull(s[FS_RX_START]));
    append(text, "RX End Tstamp      = %16llu\n", ull(s[FS_RX_END]));
    append(text, "TX Flow Stop Tstamp= %16llu\n", ull(s[FS_TX_STOP]));
}

// Formats of one gap summary; avg_none takes no argument and replaces avg when no gap was counted.
struct GapLabels {
    const char *min, *max, *avg, *avg_none;
};
const GapLabels local_gap_labels = {"Min IPG (local)    = %16llu\n", "Max IPG (local)    = %16llu\n",
                                    "Avg IPG (local)    = %16llu\n", "Avg IPG (local)    = 0\n"};
const GapLabels sig_gap_labels = {"Min IPG (Sig TS)   = %16llu\n", "Max IPG (Sig TS)   = %16llu\n",
                                  "Avg IPG (Sig TS)   = %16llu\n", "Avg IPG (Sig TS)   = 0\n"};

void append_gaps(std::string &text, const GapLabels &l, uint64_t min, uint64_t max, uint64_t sum, uint64_t count)
{
    append(text, l.min, ull(min));
    append(text, l.max, ull(max));
    // Guards the division by zero. Otherwise the fraction is dropped: a sum of 10 over 4 gaps
    // prints 2.
    if (count == 0)
        append(text, "%s", l.avg_none);
    else
        append(text, l.avg, ull(sum / count));
}

// Writes the text to a temporary file beside the target and renames it into place.
// Writes the text to the file through a temporary beside it; 0, or the system error number.
int write_file(const char *file, const std::string &text)
{
    // The temporary shares the target's directory because rename cannot move a file between file
    // systems.
    std::string temporary = std::string(file) + ".tmp";
    FILE *f = fopen(temporary.c_str(), "w");
    if (!f)
        return errno;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fwrite may only have filled the stdio buffer, so a full disk can first show here. The flush
    // stands left of the && so that it runs even after a short write.
    ok = fflush(f) == 0 && ok;
    int err = ok ? 0 : errno;
    // The stream is closed after a failure too; a close error counts only when no earlier one was
    // recorded, so the first cause is reported.
    if (fclose(f) != 0 && err == 0)
        err = errno;
    if (err == 0 && rename(temporary.c_str(), file) == 0)
        return 0;
    if (err == 0)
        err = errno;
    // The error is already in err, since unlink may change errno.
    unlink(temporary.c_str());
    return err != 0 ? err : EIO;
}

} // namespace

std::string amb_stats_report_text()
{
    std::string text;
    // Only spares reallocations; a longer report makes the string grow further.
    text.reserve(40000);
    append(text, "Version = %2d Capabilities = %04x Status = %02x\n", int(amb_version), unsigned(amb_caps),
           unsigned(amb_status));
    append(text, "Implementation Capabilities = %08lx\n", static_cast<unsigned long>(amb_binding_caps));
    // The last index is inclusive, and entry 0 is reported as well.
    for (int i = 0; i <= amb_last_flow_index(); ++i)
        append_entry(text, i);
    append(text, "RX Control Packets = %16llu\n", ull(amb_ctl_counters.rx_packets));
    append(text, "RX Control Bytes   = %16llu\n", ull(amb_ctl_counters.rx_bytes));
    append(text, "TX Control Packets = %16llu\n", ull(amb_ctl_counters.tx_packets));
    append(text, "TX Control Bytes   = %16llu\n", ull(amb_ctl_counters.tx_bytes));
    append(text, "Unknown Commands   = %16llu\n", ull(amb_ctl_counters.unknown));
    for (int k = 0; k < 8; ++k) {
        // Starts one past amb_arrival_slot and ends on it: with the slot at 5 the order is 6, 7,
        // 0, 1, 2, 3, 4, 5.
        int slot = (amb_arrival_slot + 1 + k) % 8;
        append(text, "Timestamp %3d      = %16llu msec\n", slot, ull(amb_arrival_ring[slot]));
    }
    append_gaps(text, local_gap_labels, amb_gaps.local_min, amb_gaps.local_max, amb_gaps.local_sum, amb_gaps.local_count);
    append_gaps(text, sig_gap_labels, amb_gaps.sig_min, amb_gaps.sig_max, amb_gaps.sig_sum, amb_gaps.sig_count);
    return text;
}

void amb_write_stats_report(const char *file)
{
    std::string text = amb_stats_report_text();
    if (!file) {
        // Passed as an argument, so that a percent sign in the text is not read as a format.
        amb_log("%s", text.c_str());
        return;
    }
    if (int err = write_file(file, text); err != 0) {
        amb_log("Cannot open file %s for writing\n", file);
        amb_log("ERROR: the result report was not written to %s (%s)\n", file, strerror(err));
    }
}
