// The configuration file that stands in for the command line when there is none.
#include "settings.h"

#include "platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t CONFIG_MAX = 16384;
// Characters beyond this length are still consumed by amb_next_token but not stored, so an
// overlong word does not spill into the next token.
constexpr size_t TOKEN_MAX = 4095;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

const char *skip_blanks(const char *pos, const char *end)
{
    while (pos < end && is_blank(*pos))
        ++pos;
    return pos;
}

// amb_next_token also steps over trailing blanks, so a key followed by nothing but blanks counts
// as a finished line and gets no value.
bool line_goes_on(const char *pos, const char *end)
{
    return pos < end && *pos != '\n';
}

// A key that matches nothing, such as the empty key of a blank line, is passed over silently. Keys
// that set a flag ignore their value, so a line "print 0" still turns printing on.
void apply_key(const std::string &key, const std::string &value, const char *path)
{
    const char *v = value.c_str();
    // Numbers are decimal only.
    const auto number = [&](AmbNumber which) { amb_set_number(which, v, false, key + " in " + path); };
    if (key == "bind") amb_layer = amb_layer_from_text(v);
    else if (key == "address") number(AmbNumber::ControlAddress);
    else if (key == "sourceIP") amb_source_ip = value;
    else if (key == "mode") amb_mode = amb_mode_from_text(v);
    else if (key == "rate") number(AmbNumber::Rate);
    else if (key == "fill") number(AmbNumber::Fill);
    else if (key == "flowID") number(AmbNumber::FlowId);
    else if (key == "checksum") amb_checksum = true;
    else if (key == "reread") amb_reread = true;
    else if (key == "noIPG") amb_no_ipg = true;
    else if (key == "size") number(AmbNumber::PayloadSize);
    else if (key == "length") number(AmbNumber::Frames);
    else if (key == "target") amb_target = value;
    else if (key == "duration") number(AmbNumber::Duration);
    else if (key == "write") amb_result_file = value;
    else if (key == "print") amb_print_results = true;
    else if (key == "retry") amb_retry = true;
    else if (key == "name") amb_set_descriptor(v);
    else if (key == "repos") amb_repos_server = value;
    else if (key == "repos_unreg") { amb_repos_server = value; amb_unregister = true; }
    else if (key == "repos_srv") amb_repos_role = true;
}

} // namespace

// Returns the position after the token and its trailing blanks. A line feed ends a quoted token as
// well as a plain one, so a token stays within its line; the quotes let it hold blanks.
const char *amb_next_token(const char *pos, const char *end, std::string &token)
{
    token.clear();
    pos = skip_blanks(pos, end);
    auto take = [&token](char c) {
        if (token.size() < TOKEN_MAX)
            token.push_back(c);
    };
    if (pos < end && *pos == '"') {
        ++pos;
        while (pos < end && *pos != '"' && *pos != '\n')
            take(*pos++);
    } else {
        while (pos < end && !is_blank(*pos) && *pos != '\n')
            take(*pos++);
    }
    return skip_blanks(pos, end);
}

int amb_read_config_file(const char *path)
{
    amb_log("checking for %s config file\n", path);
    FILE *f = fopen(path, "rb");
    if (!f) {
        amb_OS_log_error("Cannot open file %s for reading\n", path);
        return -1;
    }
    static char text[CONFIG_MAX + 1];
    size_t n = fread(text, 1, CONFIG_MAX, f);
    bool failed = n == 0 && !feof(f);
    // A file of exactly 16384 bytes fills the buffer without being cut, so one more byte is tried
    // to tell it from a longer one.
    bool longer = n == CONFIG_MAX && fgetc(f) != EOF;
    fclose(f);
    if (failed || n == 0)
        return -1;
    if (longer)
        amb_OS_log_error("WARNING: %s is longer than %zu bytes; the rest is ignored\n", path, CONFIG_MAX);

    const char *pos = text;
    const char *end = text + n;
    std::string key, value, rest;
    while (pos < end) {
        // A key alone on its line skips the value read below and would otherwise inherit the value
        // of the line before.
        value.clear();
        pos = amb_next_token(pos, end, key);
        if (line_goes_on(pos, end)) {
            pos = amb_next_token(pos, end, value);
            if (line_goes_on(pos, end)) {
                // What follows the value, a closing quote included, is dropped up to the line
                // feed, or the next pass would take it for a key.
                pos = amb_next_token(pos, end, rest);
                while (line_goes_on(pos, end))
                    ++pos;
            }
        }
        if (pos < end)
            ++pos;  // the line feed
        apply_key(key, value, path);
    }
    return 0;
}
