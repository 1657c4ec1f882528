/*
 * Takes the agent from its command line to its end in one fixed order: settings, control channel,
 * optional repository channel, traffic mode, interfaces, registration, then the main loop and the
 * shut-down. Entry 0 of fd_list is the control channel that these steps share. A step that fails
 * logs its message and amb_main returns early, closing the control entry if it was already open.
 */
#include "startup.h"

#include "fdlist.h"
#include "layers.h"
#include "main_loop.h"
#include "platform.h"
#include "repos_channel.h"
#include "repos_client.h"
#include "settings.h"
#include "state.h"
#include "timers.h"
#include "traffic.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// For a control entry that opened successfully; open_control_channel cleans up after its own
// failures.
void close_control()
{
    fd_list_entry &control = fd_list[0];
    if (control.ops.close)
        control.ops.close(0);
    if (control.ops.cleanup)
        control.ops.cleanup();
}

void read_settings(int argc, char **argv)
{
    // Any argument at all keeps the configuration files from being read. ambagent.txt is tried
    // only when ambagent.conf gave -1, and if both fail the defaults stand.
    if (argc > 1) {
        amb_parse_options(argc, argv);
    } else if (amb_read_config_file("ambagent.conf") == -1 && amb_read_config_file("ambagent.txt") == -1) {
        fputs("No command line parameters or configuration files specified, using default parameters.\n", stdout);
        fflush(stdout);
    }
    // Waits until all settings are in, because the layer may follow the address: 300 is a valid
    // UDP port but ends the agent here when the layer is IP.
    amb_check_given_control_address();
    if (amb_check_target_size() != 0)
        exit(1);
}

// A -i address that is no IPv4 address (999.1.1.1) would bind the broadcast address: it is
// refused as the layer refuses a bad target address.
void bad_source_address()
{
    if (amb_layer == AMB_LAYER_TCP)
        amb_OS_log_error("ERROR: Bad format for user-supplied TCP address\n");
    else if (amb_layer == AMB_LAYER_IP)
        amb_OS_log_error("ERROR: Bad format for user-supplied IP address\n");
    else
        amb_OS_log_error("ERROR: Bad format for user-supplied UDP address\n");
    amb_log("ERROR: the binding address %s is not an IPv4 address\n", amb_source_ip->c_str());
}

// Opens the control entry; 0, or -1 after its message.
int open_control_channel()
{
    // Until startup() has succeeded there is nothing to undo; every later failure calls cleanup()
    // before returning.
    if (setup_funct_ptrs(0, amb_layer) == -1) {
        amb_log("ERROR: Cannot initialize network interface\n");
        return -1;
    }
    amb_timer_init();
    fd_list_entry &control = fd_list[0];
    if (control.ops.startup() == -1) {
        amb_log("ERROR: Cannot initialize network interface\n");
        return -1;
    }
    uint32_t bind_addr = amb_source_ip ? inet_addr(amb_source_ip->c_str()) : 0;
    if (bind_addr == INADDR_NONE) {
        bad_source_address();
        control.ops.cleanup();
        return -1;
    }
    int sock = control.ops.open(bind_addr, amb_ctrl_addr);
    if (sock == -1) {
        amb_log("ERROR: Cannot open control channel network interface\n");
        control.ops.cleanup();
        return -1;
    }
    control.socket = sock;
    control.layer = uint32_t(amb_layer);
    control.bind_addr = bind_addr;
    // Keeps the low 16 bits, and a port of 0 is recorded as the default 18100.
    control.bind_port = (amb_ctrl_addr & 0xFFFF) == 0 ? AMB_DEFAULT_PORT : (amb_ctrl_addr & 0xFFFF);
    if (amb_layer != AMB_LAYER_TCP && control.ops.connect)
        control.ops.connect(0);
    return 0;
}

// The control entry's part in the traffic mode; 0, or -1 after its message.
int set_up_mode()
{
    fd_list_entry &control = fd_list[0];
    // Other modes are set up entirely by amb_set_up_run; what follows is for in-band only.
    if (amb_mode != AMB_MODE_INBAND)
        return amb_set_up_run();
    if (amb_target) {
        // Port 0 doubles as the failure result, so a target cannot use it.
        int port = control.ops.set_target(amb_target->c_str(), &control.peer);
        if (port == 0) {
            amb_OS_log_error("ERROR: Bad format for target address of packet traffic\n");
            return -1;
        }
        control.bind_port = uint32_t(port);
    }
    amb_data_tn = 1;
    return 0;
}

} // namespace

void amb_main(int argc, char **argv)
{
    amb_program_name = argc > 0 && argv[0] ? argv[0] : "daskel";
    amb_set_defaults();
    amb_reset_state();
    for (int i = 0; i < AMB_FD_MAX; ++i)
        memset(&fd_list[i], 0, sizeof fd_list[i]);

    read_settings(argc, argv);
    if (amb_log_file && amb_OS_open_log(amb_log_file->c_str()) != 0)
        amb_OS_log_error("WARNING: cannot open file %s for writing\n", amb_log_file->c_str());
    amb_log("Daskel Version: %s\n", amb_version_text);
    if (amb_check_params() == -1)
        return;
    if (open_control_channel() == -1)
        return;

    // Needs the control entry open first, since the repository channel takes over its bind
    // address.
    if ((amb_repos_role || amb_repos_server) && amb_repos_open_channel(fd_list[0].bind_addr) == -1) {
        close_control();
        return;
    }
    amb_adv_port = amb_layer == AMB_LAYER_TCP ? amb_repos_port : amb_ctrl_addr;

    if (set_up_mode() == -1) {
        close_control();
        return;
    }
    amb_now = amb_clock(0) + amb_clock_offset;
    amb_OS_init_timing();
    amb_OS_initInterface();
    amb_log(amb_repos_role ? "Daskel and Repository in Running state\n" : "Daskel in Running state\n");
    // Does not return, so registration and the loop are skipped.
    if (amb_unregister)
        amb_unregister_and_exit(0);
    register_endpt();

    amb_traffic_init();
    amb_start_run();
    amb_proc();
    amb_drain_run_replies();

    // Signed off while the interface table still holds the registered addresses.
    unregister_endpt();
    amb_OS_destroyInterface();
    amb_write_result_reports();
    close_control();
    amb_repos_close_channel();
}

// The argument is unused; it gives the function a signal handler's signature. Exits directly, so
// the result reports and channel closing at the end of amb_main do not happen.
void amb_unregister_and_exit(int)
{
    unregister_endpt();
    amb_OS_releaseQoS();
    amb_OS_close_log();
    exit(0);
}
