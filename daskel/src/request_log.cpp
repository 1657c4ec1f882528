#include "request_log.h"

#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr uint64_t WINDOW_MS = 1000;

bool quiet = false;

bool details_wanted()
{
    static const bool wanted = [] {
        const char *value = getenv("DASKEL_LOG_DETAIL");
        return value && strcmp(value, "1") == 0;
    }();
    return wanted;
}

struct Window {
    uint64_t start_ms = 0;
    int logged = 0;
    unsigned long long left_out = 0;
};
// One per control word the agent handles, so it stays small.
std::map<uint32_t, Window> windows;

// True when the lines of this request may be written (after the line with the count of
// those left out before it, if any).
bool request_note(uint32_t cw)
{
    Window &w = windows[cw];
    const uint64_t now = amb_clock(1);
    if (w.logged == 0 || now - w.start_ms >= WINDOW_MS) {
        if (w.left_out > 0)
            amb_OS_log_error("%s: %llu more requests with ctrl_word %u were handled without their log lines\n",
                             "handle_pkt", w.left_out, unsigned(cw));
        w.start_ms = now;
        w.logged = 0;
        w.left_out = 0;
    }
    if (w.logged < AMB_REQUEST_LINES_PER_SECOND) {
        ++w.logged;
        return true;
    }
    ++w.left_out;
    return false;
}

} // namespace

bool amb_log_quiet()
{
    return quiet;
}

AmbLogDetailScope::AmbLogDetailScope() : was_quiet_(quiet)
{
    quiet = quiet || !details_wanted();
}

AmbLogDetailScope::~AmbLogDetailScope()
{
    quiet = was_quiet_;
}

AmbRequestLogScope::AmbRequestLogScope(uint32_t cw) : was_quiet_(quiet)
{
    quiet = quiet || !request_note(cw);
}

AmbRequestLogScope::~AmbRequestLogScope()
{
    quiet = was_quiet_;
}
