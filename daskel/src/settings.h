// The agent's process-wide settings: defaults, then the command line or a configuration file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum AmbLayer { AMB_LAYER_WLAN = 0, AMB_LAYER_ENET = 1, AMB_LAYER_IP = 2, AMB_LAYER_UDP = 3, AMB_LAYER_TCP = 4 };
enum AmbMode { AMB_MODE_INBAND = 0, AMB_MODE_SOURCE = 1, AMB_MODE_SINK = 2, AMB_MODE_LOOPBACK = 3 };

constexpr int AMB_DESCRIPTOR_MAX = 128;
constexpr uint32_t AMB_DEFAULT_PORT = 18100;
constexpr uint32_t AMB_REPOS_PORT = 18200;
// Longest host and port parts of a target text.
constexpr size_t AMB_TARGET_HOST_MAX = 119;
constexpr size_t AMB_TARGET_PORT_MAX = 15;

extern const char *const amb_version_text;  // "3.2.0, 2010.12.16.05"
extern std::string amb_program_name;

extern int amb_layer;
extern uint32_t amb_ctrl_addr;
extern std::optional<std::string> amb_source_ip;
extern int amb_mode;
extern int amb_rate;
extern uint32_t amb_fill;
extern uint32_t amb_flow_id_setting;
extern bool amb_checksum;
extern bool amb_reread;
extern bool amb_no_ipg;
extern int amb_payload_size;
extern int amb_frames;
extern std::optional<std::string> amb_target;
extern int amb_duration;
extern std::optional<std::string> amb_result_file;
extern bool amb_print_results;
extern bool amb_retry;
extern std::string amb_descriptor;
extern std::optional<std::string> amb_log_file;
extern std::optional<std::string> amb_repos_server;
extern bool amb_unregister;
extern bool amb_repos_role;
extern uint32_t amb_repos_port;
extern uint32_t amb_adv_port;
extern uint32_t amb_data_tn;  // transaction number of the data packets
extern int amb_fastpath_budget;

void amb_set_defaults();

// Layer from the first character of a level word ("E", "I", "U", "T"; anything else WLAN).
int amb_layer_from_text(const char *text);
// Traffic mode from its word ("source", "sink", "loopback"; anything else in-band).
int amb_mode_from_text(const char *text);

// The numeric settings. amb_set_number sets one from the text of an option or key: the
// whole text, blanks around it aside, must be a number, decimal or with `prefixed` also
// "0x" hexadecimal or leading-"0" octal, within the setting's range (the control address a
// port number, the payload size within the largest a layer takes, the flow id within 24
// bits, the others not negative); else the agent ends with exit code 1 and a message naming
// `origin` ("option -a", "address in ambagent.conf").
enum class AmbNumber { ControlAddress, Rate, Fill, FlowId, PayloadSize, Frames, Duration };
void amb_set_number(AmbNumber which, const char *text, bool prefixed, const std::string &origin);
// Once the layer is known: a control address that an option or key gave for the IP layer
// must be a protocol number (at most 255); else the agent ends as above.
void amb_check_given_control_address();
void amb_set_descriptor(const char *text);

// Command line: applies the options; exits with 1 on an error.
void amb_parse_options(int argc, char **argv);
[[noreturn]] void amb_usage();
// Configuration file: 0 when read, -1 when it cannot be opened or read, or is empty.
int amb_read_config_file(const char *path);
const char *amb_next_token(const char *pos, const char *end, std::string &token);
// Consistency of the settings: 0, or -1 after its error message.
int amb_check_params();
// The target text must fit the parser's host and port parts; 0 or -1 after the message.
int amb_check_target_size();
