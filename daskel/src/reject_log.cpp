#include "reject_log.h"

#include "platform.h"

namespace {

constexpr uint64_t WINDOW_MS = 1000;

const char *const reason_names[AMB_REJECT_REASONS] = {
    "bad length", "short message", "wrong nv_magic", "wrong ctrl_word", "wrong reservation token", "invalid transaction number",
};

struct Window {
    uint64_t start_ms = 0;
    int logged = 0;
    unsigned long long left_out = 0;
};
Window windows[AMB_REJECT_REASONS];
bool last_logged = true;

} // namespace

bool amb_reject_note(AmbRejectReason reason)
{
    Window &w = windows[reason];
    const uint64_t now = amb_clock(1);
    if (w.logged == 0 || now - w.start_ms >= WINDOW_MS) {
        if (w.left_out > 0)
            amb_OS_log_error("%s: %llu more messages rejected for %s were not logged\n", "handle_pkt", w.left_out,
                             reason_names[reason]);
        w.start_ms = now;
        w.logged = 0;
        w.left_out = 0;
    }
    last_logged = w.logged < AMB_REJECT_LINES_PER_SECOND;
    if (last_logged)
        ++w.logged;
    else
        ++w.left_out;
    return last_logged;
}

bool amb_reject_logged()
{
    return last_logged;
}
