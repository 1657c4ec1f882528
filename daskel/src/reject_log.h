// Log lines of rejected messages, limited: anyone who can reach a port can send them, and a
// line for each would fill the disk. Of each reason the first few per second are logged; the
// number of those left out follows in one line when the reason is next logged.
#pragma once

enum AmbRejectReason : int {
    AMB_REJECT_LENGTH,
    AMB_REJECT_SHORT,
    AMB_REJECT_MAGIC,
    AMB_REJECT_CTRL_WORD,
    AMB_REJECT_TOKEN,
    AMB_REJECT_TRANSACTION,
    AMB_REJECT_REASONS
};
constexpr int AMB_REJECT_LINES_PER_SECOND = 5;

// Counts one rejection; true when its lines may be written now (after the line with the count
// of those left out before it, if any).
bool amb_reject_note(AmbRejectReason reason);
// Whether the lines of the last rejection noted are written.
bool amb_reject_logged();
