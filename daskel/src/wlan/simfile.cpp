/*
 * Parses the text description of simulated adapters into a SimWorld. sim_parse cuts the text into
 * lines and gives each to parse_line, which opens an adapter at a header and applies other lines
 * to the last adapter opened. The value helpers throw BadLine on bad input; sim_parse catches it
 * per line, records the error and goes on. Adapter order therefore matters, and the world can be
 * partly filled when errors are reported.
 */
#include "simfile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Carries only the reason; sim_parse puts the line number in front, so the helpers need not know
// it.
struct BadLine {
    std::string reason;
};

// Removing \r lets files with CRLF line ends parse like others. Text of blanks alone gives an
// empty string.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value in double quotes keeps its blanks; the quotes go.
std::string unquote(const std::string &s)
{
    // The size test keeps a lone quote character, which is both first and last, as plain text.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// Base 0 takes decimal, 0x hexadecimal and, with a leading 0, octal: "010" is 8. errno is cleared
// first because strtoll sets it on overflow but does not reset it. Empty text needs its own test,
// since there strtoll consumes nothing and end already points at the terminator. Both bounds are
// inclusive.
long long parse_int(const std::string &text, long long lo, long long hi, const char *what)
{
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(text.c_str(), &end, 0);
    if (text.empty() || errno != 0 || *end != '\0' || v < lo || v > hi)
        throw BadLine{std::string("bad ") + what + " \"" + text + "\""};
    return v;
}

bool parse_bool(const std::string &text, const char *yes, const char *no, const char *what)
{
    if (text == yes)
        return true;
    if (text == no)
        return false;
    throw BadLine{std::string("bad ") + what + " \"" + text + "\""};
}

template <typename T>
T lookup(const std::map<std::string, T> &table, const std::string &text, const char *what)
{
    auto it = table.find(text);
    if (it == table.end())
        throw BadLine{std::string("unknown ") + what + " \"" + text + "\""};
    return it->second;
}

// 32 bytes is the 802.11 maximum and the room that the SSID value has in a driver record.
std::string checked_ssid(const std::string &ssid)
{
    if (ssid.size() > 32)
        throw BadLine{"SSID longer than 32 bytes"};
    return ssid;
}

Bssid mac_value(const std::string &text)
{
    Bssid mac;
    if (!sim_parse_mac(text, mac))
        throw BadLine{"bad MAC address \"" + text + "\""};
    return mac;
}

uint32_t ipv4_value(const std::string &text)
{
    uint32_t a;
    if (!sim_parse_ipv4(text, a))
        throw BadLine{"bad IPv4 address \"" + text + "\""};
    return a;
}

// Words must match exactly, case included. "fail" stands for no radio state; it makes the
// backend's queryState return an error.
const std::map<std::string, SimState> kStates = {
    {"not-ready", SimState::NotReady}, {"connected", SimState::Connected},
    {"ad-hoc", SimState::AdHoc}, {"disconnecting", SimState::Disconnecting},
    {"disconnected", SimState::Disconnected}, {"associating", SimState::Associating},
    {"discovering", SimState::Discovering}, {"authenticating", SimState::Authenticating},
    {"fail", SimState::Fail},
};
const std::map<std::string, WlanAuth> kAuths = {
    {"open", WlanAuth::Open}, {"shared", WlanAuth::SharedKey}, {"wpa", WlanAuth::Wpa},
    {"wpa-psk", WlanAuth::WpaPsk}, {"wpa-none", WlanAuth::WpaNone}, {"wpa2", WlanAuth::Rsna},
    {"wpa2-psk", WlanAuth::RsnaPsk},
};
const std::map<std::string, WlanCipher> kCiphers = {
    {"none", WlanCipher::None}, {"wep40", WlanCipher::Wep40}, {"wep104", WlanCipher::Wep104},
    {"wep", WlanCipher::Wep}, {"tkip", WlanCipher::Tkip}, {"ccmp", WlanCipher::Ccmp},
};
// network_type in the backend works on these values, so a new word here may need a case there.
const std::map<std::string, WlanPhy> kPhys = {
    {"b", WlanPhy::HrDsss}, {"g", WlanPhy::Erp}, {"a", WlanPhy::Ofdm}, {"n", WlanPhy::Ht},
};
const std::map<std::string, WlanBssType> kBssTypes = {
    {"infra", WlanBssType::Infrastructure}, {"ibss", WlanBssType::Independent}, {"any", WlanBssType::Any},
};

// "b, g" gives "b" and "g". Empty text gives no parts and a trailing comma adds none, but "b,,g"
// has an empty part in the middle, which the callers' lookup or number check rejects.
std::vector<std::string> split_commas(const std::string &text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(trim(part));
    return parts;
}

// Words of a bss line: key=value pairs, a value may be quoted.
std::vector<std::pair<std::string, std::string>> split_pairs(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        // The key runs up to the next '=', blanks included, so a stray word joins the key after
        // it: "foo rssi=-40" gives the key "foo rssi", which parse_bss rejects as unknown.
        size_t eq = text.find('=', i);
        if (eq == std::string::npos)
            throw BadLine{"expected key=value in \"" + text.substr(i) + "\""};
        std::string key = text.substr(i, eq - i);
        i = eq + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            // There is no escape for a quote inside a quoted value; the next quote ends it.
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                throw BadLine{"unterminated quote"};
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            // An unquoted value ends at the first blank, so a rate list must be written without
            // blanks, as in rates=82,84, or be quoted.
            size_t end = text.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = text.size();
            value = text.substr(i, end - i);
            i = end;
        }
        pairs.emplace_back(key, value);
    }
    return pairs;
}

// The BSS is returned only when every pair is good; one bad pair throws and the adapter gets no
// entry for the line. A repeated key overwrites the earlier value, except rates, which adds to it.
SimBss parse_bss(const std::string &text)
{
    SimBss bss;
    for (const auto &[key, value] : split_pairs(text)) {
        if (key == "ssid")
            bss.ssid = checked_ssid(value);
        else if (key == "bssid")
            bss.bssid = mac_value(value);
        else if (key == "rssi")
            bss.rssi = int32_t(parse_int(value, -200, 100, "rssi"));
        else if (key == "freq")
            bss.frequency_khz = uint32_t(parse_int(value, 0, 0xFFFFFFFFLL, "freq"));
        else if (key == "rates") {
            for (const std::string &code : split_commas(value)) {
                // 16 is the size of the rate field that bss_record fills.
                if (bss.rates.size() == 16)
                    throw BadLine{"more than 16 rates"};
                // Codes are hexadecimal without a prefix, so 0x is added for parse_int: "82"
                // becomes 0x82, the basic rate of 2 x 500 kbit/s. A code written as "0x82" turns
                // into "0x0x82" and is rejected.
                bss.rates.push_back(uint8_t(parse_int("0x" + code, 1, 255, "rate code")));
            }
        } else if (key == "cap")
            bss.capability = uint16_t(parse_int(value, 0, 0xFFFF, "cap"));
        else if (key == "privacy")
            bss.privacy = parse_bool(value, "1", "0", "privacy");
        else if (key == "type")
            bss.type = lookup(kBssTypes, value, "BSS type");
        else
            throw BadLine{"unknown bss key \"" + key + "\""};
    }
    return bss;
}

// The value is "fail", "int:" with one signed 32-bit number, or "hex:" with bytes separated by
// blanks. "hex:" with nothing after it is accepted and gives an empty value.
SimOid parse_oid(const std::string &code_text, const std::string &value)
{
    SimOid oid;
    oid.code = uint32_t(parse_int(trim(code_text), 0, 0xFFFFFFFFLL, "OID code"));
    if (value == "fail") {
        oid.fail = true;
    } else if (value.rfind("int:", 0) == 0) {
        int32_t n = int32_t(parse_int(value.substr(4), INT32_MIN, INT32_MAX, "int value"));
        uint32_t u = uint32_t(n);
        // Lowest byte first: int:258 gives 02 01 00 00, and int:-60 gives C4 FF FF FF.
        for (int i = 0; i < 4; ++i)
            oid.value.push_back(uint8_t(u >> (8 * i)));
    } else if (value.rfind("hex:", 0) == 0) {
        std::stringstream in(value.substr(4));
        std::string byte;
        // Each word is one byte, so "82 84" gives two bytes while "8284" exceeds 255 and is
        // rejected.
        while (in >> byte)
            oid.value.push_back(uint8_t(parse_int("0x" + byte, 0, 255, "hex byte")));
    } else {
        throw BadLine{"OID value must be int:, hex: or fail"};
    }
    return oid;
}

// Values are converted before they are assigned, so a bad single value throws with its field
// unchanged. A repeated key overwrites the earlier value. Quotes are taken off only for
// description and ssid.
void apply_key(SimAdapter &a, const std::string &key, const std::string &value)
{
    if (key == "description")
        a.description = unquote(value);
    else if (key == "wireless")
        a.wireless = parse_bool(value, "yes", "no", "wireless");
    else if (key == "mac")
        a.mac = mac_value(value);
    else if (key == "ipv4")
        a.ipv4 = ipv4_value(value);
    else if (key == "gateway")
        a.gateway = ipv4_value(value);
    else if (key == "dns")
        a.dns = ipv4_value(value);
    else if (key == "dhcp-server")
        a.dhcp_server = ipv4_value(value);
    else if (key == "oper")
        a.oper = value;
    else if (key == "link-speed")
        a.link_speed_kbps = uint32_t(parse_int(value, 0, 0xFFFFFFFFLL, "link speed"));
    else if (key == "state")
        a.state = lookup(kStates, value, "state");
    else if (key == "phy") {
        // The line replaces the whole list, including any PHYs the adapter had before it.
        a.phys.clear();
        for (const std::string &p : split_commas(value))
            a.phys.push_back(lookup(kPhys, p, "PHY type"));
    } else if (key == "ssid")
        a.ssid = checked_ssid(unquote(value));
    else if (key == "bssid")
        a.bssid = mac_value(value);
    else if (key == "rssi")
        a.rssi = int32_t(parse_int(value, -200, 100, "rssi"));
    else if (key == "auth")
        a.auth = lookup(kAuths, value, "authentication");
    else if (key == "cipher")
        a.cipher = lookup(kCiphers, value, "cipher");
    else if (key == "connect")
        a.connect_accept = parse_bool(value, "accept", "refuse", "connect");
    else if (key == "connect-outcome")
        a.connect_success = parse_bool(value, "success", "fail", "connect outcome");
    else if (key == "connect-delay")
        a.connect_delay_ms = uint32_t(parse_int(value, 0, 3600000, "connect delay"));
    else
        throw BadLine{"unknown key \"" + key + "\""};
}

// The line must be trimmed and not empty, since front() and back() are used at once; sim_parse
// sees to both.
void parse_line(const std::string &line, SimWorld &world)
{
    if (line.front() == '[') {
        const std::string prefix = "[adapter ";
        if (line.back() != ']' || line.rfind(prefix, 0) != 0)
            throw BadLine{"expected [adapter NAME]"};
        std::string name = trim(line.substr(prefix.size(), line.size() - prefix.size() - 1));
        if (name.empty() || name.size() > 63)
            throw BadLine{"adapter name must have 1 to 63 bytes"};
        if (world.adapter(name))
            throw BadLine{"adapter \"" + name + "\" listed twice"};
        SimAdapter a;
        a.name = name;
        world.adapters.push_back(a);
        return;
    }
    if (world.adapters.empty())
        throw BadLine{"line before the first [adapter NAME]"};
    SimAdapter &a = world.adapters.back();
    // Tested before the split at '=', because a bss line contains '=' as well. The blank after
    // "bss" keeps "bssid = ..." out of this branch.
    if (line.rfind("bss ", 0) == 0 || line.rfind("bss\t", 0) == 0) {
        if (a.bss.size() == 64)
            throw BadLine{"more than 64 bss lines"};
        a.bss.push_back(parse_bss(line.substr(4)));
        return;
    }
    // Only the first '=' splits, so a value such as an SSID may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        throw BadLine{"expected key = value"};
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    if (key.rfind("oid ", 0) == 0) {
        SimOid oid = parse_oid(key.substr(4), value);
        // A later line for the same code replaces the earlier one in place, so a code occurs once
        // in the list and SimAdapter::oid has one answer.
        for (SimOid &old : a.oids)
            if (old.code == oid.code) {
                old = oid;
                return;
            }
        a.oids.push_back(oid);
        return;
    }
    apply_key(a, key, value);
}

}  // namespace

// nullptr means that no oid line sets this code, and queryOid then looks for the value elsewhere.
// The pointer leads into oids and holds until that vector changes.
const SimOid *SimAdapter::oid(uint32_t code) const
{
    for (const SimOid &o : oids)
        if (o.code == code)
            return &o;
    return nullptr;
}

// The pointer leads into the adapters vector, so adding an adapter can invalidate it.
SimAdapter *SimWorld::adapter(const std::string &name)
{
    for (SimAdapter &a : adapters)
        if (a.name == name)
            return &a;
    return nullptr;
}

bool sim_parse_mac(const std::string &text, Bssid &mac)
{
    unsigned v[6];
    char tail;
    // The extra %c catches trailing text: a clean address converts 6 fields, while one more
    // character makes 7 and fails. One digit per part is enough, so "2:0:0:0:0:1" is accepted. mac
    // is written only after success.
    if (sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = uint8_t(v[i]);
    return true;
}

bool sim_parse_ipv4(const std::string &text, uint32_t &addr_net)
{
    in_addr a;
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    addr_net = a.s_addr;
    return true;
}

// Adds to world and errors without clearing them, so a caller that wants a fresh result passes
// empty ones.
void sim_parse(const std::string &text, SimWorld &world, std::vector<std::string> &errors)
{
    std::stringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number in an error matches the text as an
        // editor shows it.
        ++number;
        std::string line = trim(raw);
        // '#' starts a comment only as the first character after blanks; further along it belongs
        // to the value.
        if (line.empty() || line.front() == '#')
            continue;
        try {
            parse_line(line, world);
        } catch (const BadLine &bad) {
            errors.push_back("line " + std::to_string(number) + ": " + bad.reason);
        }
    }
    // Done after the last line, because a description may stand anywhere in its adapter's section.
    for (SimAdapter &a : world.adapters)
        if (a.description.empty())
            a.description = a.name;
}
