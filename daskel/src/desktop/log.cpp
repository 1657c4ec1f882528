// The agent's two logs: the plain log (standard error and the log file) and the error log
// (the log stream only, each line behind the local time). The -L file is bounded: once it
// passes its size limit it becomes "<file>.old" (replacing the one before) and a new file
// is begun, so the log takes at most twice the limit on disk.
#include "../platform.h"
#include "../request_log.h"

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
FILE *err_stream;       // standard error unless redirected
FILE *log_file;         // the -L file, when open
std::string log_path;   // its name

constexpr long DEFAULT_LOG_LIMIT = 16L * 1024 * 1024;

// The size at which the log file is set aside: DASKEL_LOG_LIMIT bytes when set to a
// positive number.
long log_limit()
{
    static const long limit = [] {
        const char *value = getenv("DASKEL_LOG_LIMIT");
        const long bytes = value ? strtol(value, nullptr, 10) : 0;
        return bytes > 0 ? bytes : DEFAULT_LOG_LIMIT;
    }();
    return limit;
}

void rotate_log_if_full()
{
    if (!log_file || ftell(log_file) < log_limit())
        return;
    fclose(log_file);
    const std::string old = log_path + ".old";
    rename(log_path.c_str(), old.c_str());
    log_file = fopen(log_path.c_str(), "w");
    if (log_file)
        amb_OS_log_error("log continued from %s\n", old.c_str());
}

// Standard error is buffered and flushed once per turn of the loop (and before every wait),
// not once per line: a request that logs a few lines costs one write.
char stderr_buffer[1 << 16];

FILE *stderr_stream()
{
    static bool buffered = setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer) == 0;
    (void)buffered;
    return err_stream ? err_stream : stderr;
}

FILE *log_stream()
{
    return log_file ? log_file : stderr_stream();
}
} // namespace

void amb_OS_set_stderr(FILE *stream)
{
    err_stream = stream;
}

int amb_OS_open_log(const char *path)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return -1;
    amb_OS_close_log();
    log_file = f;
    log_path = path;
    return 0;
}

void amb_OS_close_log()
{
    if (log_file)
        fclose(log_file);
    log_file = nullptr;
}

int amb_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (log_file) {
        va_list copy;
        va_copy(copy, args);
        vfprintf(log_file, format, copy);
        va_end(copy);
    }
    vfprintf(stderr_stream(), format, args);
    va_end(args);
    return 1;
}

int amb_OS_log_error(const char *format, ...)
{
    if (amb_log_quiet())
        return 1;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The local time of the second is worked out once: a request may log dozens of lines.
    static time_t local_second = -1;
    static tm local;
    if (ts.tv_sec != local_second) {
        localtime_r(&ts.tv_sec, &local);
        local_second = ts.tv_sec;
    }
    FILE *out = log_stream();
    fprintf(out, "%02u:%02u:%02u.%03u: ", unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec),
            unsigned(ts.tv_nsec / 1000000));
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    return 1;
}

void amb_OS_flush_log()
{
    rotate_log_if_full();
    if (log_file)
        fflush(log_file);
    fflush(stderr_stream());
}
