/*
 * Defines the process-wide settings and gives them their starting values. amb_set_defaults has to
 * run before the command line or configuration file is read, since it overwrites whatever was set
 * earlier. The text helpers turn option words into constants and fall back to a default instead of
 * reporting an error.
 */
#include "settings.h"

#include "checksum.h"
#include "reservation.h"

#include <cstring>

const char *const amb_version_text = "3.2.0, 2010.12.16.05";
std::string amb_program_name = "daskel";

int amb_layer;
uint32_t amb_ctrl_addr;
std::optional<std::string> amb_source_ip;
int amb_mode;
int amb_rate;
uint32_t amb_fill;
uint32_t amb_flow_id_setting;
bool amb_checksum;
bool amb_reread;
bool amb_no_ipg;
int amb_payload_size;
int amb_frames;
std::optional<std::string> amb_target;
int amb_duration;
std::optional<std::string> amb_result_file;
bool amb_print_results;
bool amb_retry;
std::string amb_descriptor;
std::optional<std::string> amb_log_file;
std::optional<std::string> amb_repos_server;
bool amb_unregister;
bool amb_repos_role;
uint32_t amb_repos_port;
uint32_t amb_adv_port;
uint32_t amb_data_tn;
int amb_fastpath_budget;

void amb_set_defaults()
{
    amb_layer = AMB_LAYER_UDP;
    amb_ctrl_addr = AMB_DEFAULT_PORT;
    amb_source_ip.reset();
    amb_mode = AMB_MODE_INBAND;
    amb_rate = 0;
    amb_fill = 0x01010101;
    amb_flow_id_setting = 1;
    amb_checksum = true;
    amb_reread = false;
    amb_no_ipg = false;
    amb_payload_size = 0;
    amb_frames = 0;
    amb_target.reset();
    amb_duration = 0;
    amb_result_file.reset();
    amb_print_results = false;
    amb_retry = false;
    amb_descriptor.clear();
    amb_log_file.reset();
    amb_repos_server.reset();
    amb_unregister = false;
    amb_repos_role = false;
    amb_repos_port = AMB_REPOS_PORT;
    // Settled later in start-up: amb_main derives the advertised port from the layer, and
    // set_up_mode sets amb_data_tn to 1 for in-band mode.
    amb_adv_port = 0;
    amb_data_tn = 0;
    amb_fastpath_budget = 1000;
    amb_clear_reservation();
    amb_crc32_init();
}

int amb_layer_from_text(const char *text)
{
    // Only the first character counts, and case matters: "UDP" and "U" give UDP, while "udp" or an
    // empty text gives WLAN.
    switch (text[0]) {
    case 'E': return AMB_LAYER_ENET;
    case 'I': return AMB_LAYER_IP;
    case 'U': return AMB_LAYER_UDP;
    case 'T': return AMB_LAYER_TCP;
    default: return AMB_LAYER_WLAN;
    }
}

// Compares the whole word, case included, so "Sink" is in-band.
int amb_mode_from_text(const char *text)
{
    if (strcmp(text, "source") == 0)
        return AMB_MODE_SOURCE;
    if (strcmp(text, "sink") == 0)
        return AMB_MODE_SINK;
    if (strcmp(text, "loopback") == 0)
        return AMB_MODE_LOOPBACK;
    return AMB_MODE_INBAND;
}

void amb_set_descriptor(const char *text)
{
    // Text beyond 128 bytes is cut without a message; strnlen also stops reading there.
    amb_descriptor.assign(text, strnlen(text, AMB_DESCRIPTOR_MAX));
}
