// The command-line traffic runs on the control entry: a source that sends a number of packets
// to the target, and a sink or loopback that ends after a time or a number of bytes. A run
// ends the loop, and the shut-down writes its result report.
#include "traffic.h"

#include "fdlist.h"
#include "flow_stats.h"
#include "layers.h"
#include "main_loop.h"
#include "platform.h"
#include "settings.h"

#include <cerrno>
#include <cstring>
#include <sys/select.h>

namespace {

constexpr int CONNECT_CHECKS = 30;
constexpr int64_t CONNECT_CHECK_US = 1000000;
bool run_finished;
// After its last send a source run still reads the replies on their way (from a loopback
// target) before its report: until every packet came back, no reply came for a while, or
// the limit passed.
constexpr uint64_t DRAIN_LIMIT_US = 1000000;
constexpr uint64_t DRAIN_QUIET_US = 200000;

// A pending TCP connect of the control entry is checked once a second, up to 30 times.
int wait_for_connect()
{
    fd_list_entry &control = fd_list[0];
    const char *target = amb_target->c_str();
    int error = 0;
    for (int check = 0; check < CONNECT_CHECKS; ++check) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(control.socket, &writable);
        int ready = amb_OS_select(control.socket + 1, nullptr, &writable, CONNECT_CHECK_US);
        if (ready < 0 && errno == EINTR)
            return -1;
        if (ready <= 0)
            continue;
        socklen_t len = sizeof error;
        if (getsockopt(control.socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error != 0) {
            amb_OS_log_error("ERROR: Connect operation failed for %s\n", target);
            return -1;
        }
        control.connected = 1;
        control.conn_state = AMB_CONN_CONNECTED;
        control.established = 1;
        control.send_pending = 0;
        return 0;
    }
    amb_OS_log_error("ERROR: Connect operation timed out for %s, with error %s\n", target, strerror(error));
    return -1;
}

int set_up_source()
{
    fd_list_entry &control = fd_list[0];
    if (control.ops.set_target(amb_target->c_str(), &control.peer) == 0) {
        amb_OS_log_error("ERROR: Bad format for target address of packet traffic\n");
        return -1;
    }
    if (amb_frames < 0 || amb_check_packet_params("amb_main", amb_layer, amb_payload_size, amb_rate) != 0)
        return -1;
    if (amb_layer == AMB_LAYER_TCP) {
        if (control.ops.connect(0) == -1) {
            amb_OS_log_error("ERROR: Connect operation failed for %s\n", amb_target->c_str());
            return -1;
        }
        if (!control.connected && wait_for_connect() != 0)
            return -1;
    }
    control.flow_id = amb_flow_id_setting;
    amb_source_setup(0, uint32_t(amb_rate), amb_fill, uint32_t(amb_payload_size), uint64_t(amb_frames));
    return 0;
}

int set_up_sink(uint32_t mode)
{
    fd_list_entry &control = fd_list[0];
    if (amb_duration < 0 || amb_frames < 0) {
        amb_OS_log_error("ERROR: Insufficient parameters for sinking/looping traffic\n");
        return -1;
    }
    if (amb_layer == AMB_LAYER_TCP && control.ops.listen(0) == -1)
        return -1;
    control.traffic_mode = mode;
    control.last_rx_seq = 255;  // a first packet with sequence 0 is in sequence
    control.time_limit = uint64_t(amb_duration);
    control.byte_limit = uint32_t(amb_frames);
    control.received_count = 0;
    control.loopback_marker = mode == AMB_TRAFFIC_LOOPBACK ? 1 : 0;
    control.sink_running = 1;
    if (mode == AMB_TRAFFIC_LOOPBACK)
        amb_refresh_local_addresses();
    amb_data_tn = 1;
    return 0;
}

} // namespace

int amb_set_up_run()
{
    run_finished = false;
    switch (amb_mode) {
    case AMB_MODE_SOURCE: return set_up_source();
    case AMB_MODE_SINK: return set_up_sink(AMB_TRAFFIC_SINK);
    case AMB_MODE_LOOPBACK: return set_up_sink(AMB_TRAFFIC_LOOPBACK);
    default: return 0;
    }
}

void amb_start_run()
{
    if (amb_mode == AMB_MODE_SOURCE && amb_proc_src_start(0) != 0)
        amb_proc_end();
}

void amb_check_run_channel()
{
    if (amb_mode == AMB_MODE_INBAND || run_finished || !amb_entry_free(0))
        return;
    // The source closing its connection after its frames is the normal end of a sink run.
    if (amb_mode != AMB_MODE_SOURCE) {
        amb_finish_run("amb_proc_sink", "Finished sinking traffic - exiting");
        return;
    }
    run_finished = true;
    amb_OS_log_error("ERROR: the connection of the source run has closed\n");
    amb_proc_end();
}

void amb_finish_run(const char *who, const char *what)
{
    if (run_finished)
        return;
    run_finished = true;
    amb_OS_log_error("%s: %s\n", who, what);
    amb_proc_end();
}

void amb_drain_run_replies()
{
    if (amb_mode != AMB_MODE_SOURCE)
        return;
    amb_drain_control(DRAIN_LIMIT_US, DRAIN_QUIET_US, [] { return flow_stats[0][FS_RX_PKTS] >= flow_stats[0][FS_TX_PKTS]; });
}

void amb_write_result_reports()
{
    if (amb_result_file)
        amb_write_stats_report(amb_result_file->c_str());
    if (amb_print_results)
        amb_write_stats_report(nullptr);
}
