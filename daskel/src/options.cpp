// The command line and the consistency checks of the settings.
#include "settings.h"

#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each line goes to the log as an argument of a "%s" format, so a percent sign in the text would
// need no escaping. The -h listed here has no row in options, so it reaches amb_usage by the same
// path as an unknown word.
const char *const usage_lines[] = {
    "Options are:\n",
    "  -i <source_ipaddr> : Binding IP address\n",
    "  -b <level> (<level> is: Ethernet, WLAN, IP, UDP or TCP)\n",
    "  -a <address> (<address> is: Ethertype, IP protocol, TCP/UDP port)\n",
    "  -m <mode> (<mode> is: source, sink, loopback, in-band)\n",
    "  -r <pps> (<bps> = average data rate in packets/second)\n",
    "  -f <fillval> (<fillval> = decimal or hex payload fill data, 4 bytes)\n",
    "  -F <flowID> (<flowID> = force Norvane flow ID to decimal/hex flowID)\n",
    "  -c (always ensure that Norvane payload checksum is valid)\n",
    "  -s <bytes> (<bytes> = Daskel packet payload size in bytes)\n",
    "  -l <bytes> (<bytes> = total payload bytes to transmit/receive)\n",
    "  -t <target_addr> (<target_addr> is target MAC/IP/TCP/UDP addr)\n",
    "  -d <sec> (<sec> = max test duration in seconds until daskel exit)\n",
    "  -w <filename> (write results into <filename> when done)\n",
    "  -p (print results to screen when done)\n",
    "  -R (always retry protocol stack send/receive if internal failure)\n",
    "  -S (always re-read statistics on a statistics readback command)\n",
    "  -G (don't calculate & report IPGs)\n",
    "  -n (daskel identification descriptor)\n",
    "  -L <filename> (log messages into filename)\n",
    "  -h (print this help)\n",
    "  -y Integrated Repository Server\n",
    "  -z <ipaddr:port> Register with Repository Server IP address:Port \n",
    "  -u <ipaddr:port> Unregister from Repository Server IP address:Port\n",
};

// The parser tells only None from the rest: any other kind takes the next word unchanged. How that
// word is converted is decided by the option's case in apply, so changing a kind here does not
// change the conversion.
enum class Value { None, Level, Number, Mode, Text };

// One row per accepted option. A row that takes a value needs a non-null message, because
// amb_parse_options prints it through "%s" when the command line ends too early.
struct Option {
    const char *name;
    Value value;
    const char *missing;  // message when the value is missing
};

// Rows are matched on the whole word, so "-r100" is refused and "-r 100" accepted. A new row also
// needs a case in apply, which looks at the second character alone; the letters must therefore be
// unique, with case counting (-s and -S are different options).
const Option options[] = {
    {"-b", Value::Level, "ERROR: must specify binding level with -b option\n"},
    {"-a", Value::Number, "ERROR: must specify address with -a option\n"},
    {"-i", Value::Text, "ERROR: must specify source IP address with -i option\n"},
    {"-m", Value::Mode, "ERROR: must specify operating mode with -m option\n"},
    {"-r", Value::Number, "ERROR: must specify sourcing rate with -r option\n"},
    {"-f", Value::Number, "ERROR: must specify 32-bit payload fill word with -f option\n"},
    {"-F", Value::Number, "ERROR: must specify a 24-bit flow ID with -F option\n"},
    {"-c", Value::None, nullptr},
    {"-S", Value::None, nullptr},
    {"-s", Value::Number, "ERROR: must specify payload size with -s option\n"},
    {"-l", Value::Number, "ERROR: must specify total number of frames with -l option\n"},
    {"-t", Value::Text, "ERROR: must specify transmit target with -t option\n"},
    {"-d", Value::Number, "ERROR: must specify max test duration with -d option\n"},
    {"-w", Value::Text, "ERROR: must specify log file with -w option\n"},
    {"-L", Value::Text, "ERROR: must specify log file with -L option\n"},
    {"-p", Value::None, nullptr},
    {"-R", Value::None, nullptr},
    {"-G", Value::None, nullptr},
    {"-n", Value::Text, "ERROR: must specify daskel identification descriptor with -n option\n"},
    {"-z", Value::Text, "ERROR: must specify repository server with -z option\n"},
    {"-u", Value::Text, "ERROR: must specify repository server with -u option\n"},
    {"-y", Value::None, nullptr},
};

// Stores one option in its setting. v is null for the options of kind None, so their cases must
// not read it.
void apply(const char *name, const char *v)
{
    const std::string origin = std::string("option ") + name;
    // -a, -f and -F also take "0x" hexadecimal and leading-"0" octal.
    const auto decimal = [&](AmbNumber which) { amb_set_number(which, v, false, origin); };
    const auto prefixed = [&](AmbNumber which) { amb_set_number(which, v, true, origin); };
    switch (name[1]) {
    case 'b': amb_layer = amb_layer_from_text(v); break;
    case 'a': prefixed(AmbNumber::ControlAddress); break;
    case 'i': amb_source_ip = v; break;
    case 'm': amb_mode = amb_mode_from_text(v); break;
    case 'r': decimal(AmbNumber::Rate); break;
    case 'f': prefixed(AmbNumber::Fill); break;
    case 'F': prefixed(AmbNumber::FlowId); break;
    case 'c': amb_checksum = true; break;
    case 'S': amb_reread = true; break;
    case 's': decimal(AmbNumber::PayloadSize); break;
    case 'l': decimal(AmbNumber::Frames); break;
    // The target is kept as plain text here, because -b may still follow and change the layer.
    // amb_check_target_size measures it against the layer that is finally set.
    case 't': amb_target = v; break;
    case 'd': decimal(AmbNumber::Duration); break;
    case 'w': amb_result_file = v; break;
    case 'L': amb_log_file = v; break;
    case 'p': amb_print_results = true; break;
    case 'R': amb_retry = true; break;
    case 'G': amb_no_ipg = true; break;
    case 'n': amb_set_descriptor(v); break;
    case 'z': amb_repos_server = v; break;
    // Shares its setting with -z, so the later of the two decides the address. The unregister flag
    // stays set in either order.
    case 'u': amb_repos_server = v; amb_unregister = true; break;
    case 'y': amb_repos_role = true; break;
    }
}

} // namespace

// Does not return: it ends the process with status 1 after printing.
void amb_usage()
{
    amb_log("%s version %s\n", amb_program_name.c_str(), amb_version_text);
    amb_log("Command Line: %s <options>\n", amb_program_name.c_str());
    for (const char *line : usage_lines)
        amb_log("%s", line);
    exit(1);
}

// Settings change as the words are read, so when an option is repeated the later value is stored
// last. For "-r 100 -p", i = 1 finds -r, the value step moves i to 2 for "100", and the loop goes
// on at 3, where -p is applied with a null value.
void amb_parse_options(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const Option *found = nullptr;
        for (const Option &o : options) {
            if (strcmp(argv[i], o.name) == 0) {
                found = &o;
                break;
            }
        }
        // Relies on amb_usage not returning; found would be null in the lines below.
        if (!found)
            amb_usage();
        const char *value = nullptr;
        if (found->value != Value::None) {
            // A value counts as missing only at the end of the command line. Otherwise the next
            // word is taken whatever it looks like: "-w -p" names a result file "-p".
            if (i + 1 >= argc) {
                amb_log("%s", found->missing);
                exit(1);
            }
            // Moving i here keeps the loop from reading the value as an option of its own.
            value = argv[++i];
        }
        apply(found->name, value);
    }
}

// Checks lengths only, not whether the text is a valid address. Returns 0 when the target fits or
// none was given, and -1 after logging an error.
int amb_check_target_size()
{
    if (!amb_target)
        return 0;
    const std::string &t = *amb_target;
    // Raw IP has no port, so the whole text is measured as the host part.
    if (amb_layer == AMB_LAYER_IP) {
        if (t.size() <= AMB_TARGET_HOST_MAX)
            return 0;
        amb_OS_log_error("ERROR: Bad format for user-supplied IP address\n");
        return -1;
    }
    size_t colon = t.find(':');
    size_t host = colon == std::string::npos ? t.size() : colon;
    size_t port = colon == std::string::npos ? 0 : t.size() - colon - 1;
    if (host <= AMB_TARGET_HOST_MAX && port <= AMB_TARGET_PORT_MAX)
        return 0;
    amb_OS_log_error(amb_layer == AMB_LAYER_TCP ? "ERROR: Bad addresses specified for TCP target\n"
                                                : "ERROR: Bad addresses specified for UDP target\n");
    return -1;
}

// Checks the settings in two steps, first what the mode needs and then whether the layer suits the
// control address. Returns 0 when they agree, or -1 after logging the first problem found.
int amb_check_params()
{
    switch (amb_mode) {
    case AMB_MODE_SOURCE:
        // Sourcing needs all four of these; the duration is not asked for, since the frame count
        // already limits the run.
        if (amb_rate == 0 || amb_payload_size == 0 || !amb_target || amb_frames == 0) {
            amb_OS_log_error("ERROR: Insufficient parameters for sourcing traffic\n");
            return -1;
        }
        break;
    case AMB_MODE_SINK:
    case AMB_MODE_LOOPBACK:
        // Here one limit is enough, either the duration or the frame count. Both at 0 would leave
        // the run without an end.
        if (amb_duration == 0 && amb_frames == 0) {
            amb_OS_log_error("ERROR: Insufficient parameters for sinking/looping traffic\n");
            return -1;
        }
        break;
    // Returns before the layer check, so neither the layer nor the control address is examined in
    // this mode.
    case AMB_MODE_INBAND:
        return 0;
    default:
        amb_OS_log_error("ERROR: Internal error: unknown operational mode\n");
        return -1;
    }
    // The readers keep the control address a port number (amb_set_number); the IP layer's
    // default of 18100 is no protocol number.
    switch (amb_layer) {
    case AMB_LAYER_WLAN:
    case AMB_LAYER_ENET:
    case AMB_LAYER_UDP:
    case AMB_LAYER_TCP:
        return 0;
    case AMB_LAYER_IP:
        // The IPv4 header has one byte for the protocol, so 255 is the largest value it can carry.
        // 0 passes as well; amb_IP_open takes protocol 0 as its default of 254.
        if (amb_ctrl_addr > 255) {
            amb_OS_log_error("ERROR: Must specify a protocol number < 256 for IP\n");
            return -1;
        }
        return 0;
    default:
        amb_OS_log_error("ERROR: Internal error: invalid protocol layer\n");
        return -1;
    }
}
