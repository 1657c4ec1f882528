// Services that each platform layer gives the agent's common code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/select.h>

#define AMB_PRINTF(a, b) __attribute__((format(printf, a, b)))

// Plain log: standard error, and the log file when one is open. Returns 1.
int amb_log(const char *format, ...) AMB_PRINTF(1, 2);
// Error log: local time "hh:mm:ss.mmm: " and the text, to the log stream only. Returns 1.
int amb_OS_log_error(const char *format, ...) AMB_PRINTF(1, 2);
// Writes out what the logs hold; the loop calls it before every wait and every turn.
void amb_OS_flush_log();
// Opens the -L file as the log stream; 0, or -1 when it cannot be opened.
int amb_OS_open_log(const char *path);
void amb_OS_close_log();
// Where the log goes when it goes to "standard error" (tests and the fuzz target redirect it).
void amb_OS_set_stderr(FILE *stream);

// Monotonic clock: microseconds for unit 0, milliseconds otherwise.
uint64_t amb_clock(int unit);
// The nanosecond source behind amb_clock; tests replace it to drive the timers.
using amb_clock_source_fn = uint64_t (*)();
extern amb_clock_source_fn amb_clock_source;
uint64_t amb_clock_monotonic_ns();

// Makes pacing precise (timer slack of 1 ns); failure only logs.
void amb_OS_init_timing();

// Per-flow QoS marking (DSCP) of one socket entry.
int amb_OS_initQoS();
int amb_OS_setQoS(int index);
int amb_OS_delQoS(int index);
// Drops every entry's marking bookkeeping (release of a reservation, exit).
void amb_OS_releaseQoS();

// Interface layer: 1 on success, 0 on failure, as the common code expects.
int amb_OS_initInterface();
void amb_OS_destroyInterface();
int amb_OS_enumerateAllInterfaces();
int amb_OS_freeInterfaceTable();
int amb_OS_pollInterfaces();

// Termination signals: installs the handlers; 0, or -1 naming which one failed in *which.
int amb_OS_install_signals(const char **which);
// Signal number that asked the agent to stop, 0 while none did.
int amb_OS_stop_requested();
// Waits in select until a socket is ready, the time-out passes or a stop is requested.
// Returns select's result; -1 with errno EINTR when a termination signal arrived.
int amb_OS_select(int nfds, fd_set *readfds, fd_set *writefds, int64_t timeout_us);
