// The handheld's logs: both go to standard output, without a time and without a log file.
#include "../platform.h"
#include "../request_log.h"

#include <cstdarg>

namespace {
FILE *out_stream;  // standard output unless redirected

int write_log(const char *format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    FILE *out = out_stream ? out_stream : stdout;
    fputs(text, out);
    fflush(out);
    return 1;
}
} // namespace

void amb_OS_set_stderr(FILE *stream)
{
    out_stream = stream;
}

// The log-file option is taken and has no effect here.
int amb_OS_open_log(const char *)
{
    return 0;
}

void amb_OS_close_log()
{
}

int amb_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    write_log(format, args);
    va_end(args);
    return 1;
}

int amb_OS_log_error(const char *format, ...)
{
    if (amb_log_quiet())
        return 1;
    va_list args;
    va_start(args, format);
    write_log(format, args);
    va_end(args);
    return 1;
}

// Every line is written at once here.
void amb_OS_flush_log()
{
}
