/*
 * Keeps a separate line window for each rejection reason, so a flood of one kind does not use up
 * the lines of another. The latest verdict is remembered, so later code can ask for it without
 * counting the message again.
 */
#include "reject_log.h"

#include "line_window.h"
#include "platform.h"

namespace {

const char *const reason_names[AMB_REJECT_REASONS] = {
    "bad length", "short message", "wrong nv_magic", "wrong ctrl_word", "wrong reservation token", "invalid transaction number",
};

AmbLineWindow windows[AMB_REJECT_REASONS];
// Starts true, so lines are written before any rejection has been noted.
bool last_logged = true;

} // namespace

bool amb_reject_note(AmbRejectReason reason)
{
    unsigned long long left_out = 0;
    last_logged = windows[reason].note(amb_clock(1), AMB_REJECT_LINES_PER_SECOND, left_out);
    if (left_out > 0)
        amb_OS_log_error("%s: %llu more messages rejected for %s were not logged\n", "handle_pkt", left_out,
                         reason_names[reason]);
    return last_logged;
}

bool amb_reject_logged()
{
    return last_logged;
}
