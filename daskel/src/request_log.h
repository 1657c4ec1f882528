// Lines of the agent's error log that every request repeats, kept within bounds: anyone who
// can reach the port can send valid requests as fast as rejected ones.
// - Details, such as the interface listing that each status request of a free agent makes,
//   are written only when the environment variable DASKEL_LOG_DETAIL is 1.
// - Of each kind of request (control word), the lines of the first few per second are
//   written; the number of those handled without their lines follows in one line when that
//   kind is next logged.
#pragma once

#include <cstdint>

constexpr int AMB_REQUEST_LINES_PER_SECOND = 10;

// True while the lines being written are to be left out.
bool amb_log_quiet();

// While it lives, the lines written are details.
class AmbLogDetailScope {
public:
    AmbLogDetailScope();
    ~AmbLogDetailScope();
    AmbLogDetailScope(const AmbLogDetailScope &) = delete;
    AmbLogDetailScope &operator=(const AmbLogDetailScope &) = delete;

private:
    bool was_quiet_;
};

// While it lives, the lines written are those of one request of the control word.
class AmbRequestLogScope {
public:
    explicit AmbRequestLogScope(uint32_t cw);
    ~AmbRequestLogScope();
    AmbRequestLogScope(const AmbRequestLogScope &) = delete;
    AmbRequestLogScope &operator=(const AmbRequestLogScope &) = delete;

private:
    bool was_quiet_;
};
