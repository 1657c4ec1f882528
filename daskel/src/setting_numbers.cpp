// The numeric settings as the command line and the configuration file give them: each value
// is read whole and kept within its setting's range, or the agent ends naming it.
#include "settings.h"

#include "checksum.h"
#include "platform.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Range {
    int64_t min;
    int64_t max;
};

constexpr int64_t INT_SETTING_MAX = INT32_MAX;

Range range_of(AmbNumber which)
{
    switch (which) {
    case AmbNumber::ControlAddress: return {0, 65535};  // for IP narrower: amb_check_given_control_address
    case AmbNumber::Rate: return {0, INT_SETTING_MAX};
    case AmbNumber::Fill: return {0, UINT32_MAX};
    case AmbNumber::FlowId: return {0, 0xFFFFFF};  // 24 bits go on the wire
    case AmbNumber::PayloadSize: return {0, AMB_DATA_PAYLOAD_MAX};
    case AmbNumber::Frames: return {0, INT_SETTING_MAX};
    case AmbNumber::Duration: return {0, INT_SETTING_MAX};
    }
    return {0, 0};
}

void store(AmbNumber which, int64_t value)
{
    switch (which) {
    case AmbNumber::ControlAddress: amb_ctrl_addr = uint32_t(value); break;
    case AmbNumber::Rate: amb_rate = int(value); break;
    case AmbNumber::Fill: amb_fill = uint32_t(value); break;
    case AmbNumber::FlowId: amb_flow_id_setting = uint32_t(value); break;
    case AmbNumber::PayloadSize: amb_payload_size = int(value); break;
    case AmbNumber::Frames: amb_frames = int(value); break;
    case AmbNumber::Duration: amb_duration = int(value); break;
    }
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the blanks around it (a carriage return before the line feed ends up in
// a configuration file's value).
std::string trimmed(const char *text)
{
    const char *begin = text;
    while (is_space(*begin))
        ++begin;
    const char *end = begin + strlen(begin);
    while (end > begin && is_space(end[-1]))
        --end;
    return std::string(begin, end);
}

// The number the whole text spells, optionally signed; false when it is none. Values beyond
// every setting's range come back as 2^40, signed.
bool parse_number(const std::string &text, bool prefixed, int64_t &value)
{
    const char *p = text.c_str();
    const char *const end = p + text.size();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int base = 10;
    if (prefixed && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (prefixed && p[0] == '0') {
        base = 8;
    }
    if (p == end)
        return false;
    constexpr int64_t beyond = int64_t(1) << 40;  // far above every range, far below overflow
    int64_t magnitude = 0;
    for (; p < end; ++p) {
        const int d = digit_value(*p);
        if (d >= base)
            return false;
        magnitude = magnitude < beyond ? magnitude * base + d : beyond;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

[[noreturn]] void refuse(const std::string &text, const std::string &origin, const char *why)
{
    amb_log("ERROR: bad value \"%s\" for %s: %s\n", text.c_str(), origin.c_str(), why);
    exit(1);
}

// The control address as last given by an option or key, for the check against the layer,
// which may be given after it.
std::string given_address_text;
std::string given_address_origin;

} // namespace

void amb_set_number(AmbNumber which, const char *text, bool prefixed, const std::string &origin)
{
    const std::string number = trimmed(text);
    int64_t value = 0;
    if (!parse_number(number, prefixed, value))
        refuse(number, origin, prefixed ? "not a number" : "not a decimal number");
    const Range r = range_of(which);
    if (value < r.min || value > r.max) {
        const std::string why = "not from " + std::to_string(r.min) + " to " + std::to_string(r.max);
        refuse(number, origin, why.c_str());
    }
    store(which, value);
    if (which == AmbNumber::ControlAddress) {
        given_address_text = number;
        given_address_origin = origin;
    }
}

void amb_check_given_control_address()
{
    if (!given_address_origin.empty() && amb_layer == AMB_LAYER_IP && amb_ctrl_addr > 255)
        refuse(given_address_text, given_address_origin, "not from 0 to 255, an IP protocol number");
}
