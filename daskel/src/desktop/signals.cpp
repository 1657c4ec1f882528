// Termination signals: the handler only records the signal; the select loop sees it and the
// agent shuts down outside the handler.
#include "../platform.h"

#include <cerrno>
#include <csignal>
#include <ctime>

namespace {
volatile sig_atomic_t stop_signal;
sigset_t wait_mask;  // the signal mask while waiting in select: termination signals let through
bool installed;

void on_signal(int signal_number)
{
    stop_signal = signal_number;
}

bool install(int signal_number)
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    return sigaction(signal_number, &action, nullptr) == 0;
}
} // namespace

int amb_OS_install_signals(const char **which)
{
    if (!install(SIGTERM)) {
        *which = "TERM";
        return -1;
    }
    if (!install(SIGINT)) {
        *which = "INT";
        return -1;
    }
    // Blocked everywhere but inside select, so that a signal can never slip in between the
    // check of the stop flag and the wait.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &wait_mask);
    sigdelset(&wait_mask, SIGTERM);
    sigdelset(&wait_mask, SIGINT);
    installed = true;
    return 0;
}

int amb_OS_stop_requested()
{
    return stop_signal;
}

int amb_OS_select(int nfds, fd_set *readfds, fd_set *writefds, int64_t timeout_us)
{
    amb_OS_flush_log();
    timespec ts;
    timespec *limit = nullptr;
    if (timeout_us >= 0) {
        ts.tv_sec = time_t(timeout_us / 1000000);
        ts.tv_nsec = long(timeout_us % 1000000) * 1000;
        limit = &ts;
    }
    return pselect(nfds, readfds, writefds, nullptr, limit, installed ? &wait_mask : nullptr);
}
