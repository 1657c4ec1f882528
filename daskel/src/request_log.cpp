#include "request_log.h"

#include "line_window.h"
#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

bool quiet = false;

bool details_wanted()
{
    static const bool wanted = [] {
        const char *value = getenv("DASKEL_LOG_DETAIL");
        return value && strcmp(value, "1") == 0;
    }();
    return wanted;
}

// One per control word the agent handles, so it stays small.
std::map<uint32_t, AmbLineWindow> windows;

// True when the lines of this request may be written (after the line with the count of
// those left out before it, if any).
bool request_note(uint32_t cw)
{
    unsigned long long left_out = 0;
    const bool logged = windows[cw].note(amb_clock(1), AMB_REQUEST_LINES_PER_SECOND, left_out);
    if (left_out > 0)
        amb_OS_log_error("%s: %llu more requests with ctrl_word %u were handled without their log lines\n",
                         "handle_pkt", left_out, unsigned(cw));
    return logged;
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
