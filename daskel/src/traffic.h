// Test traffic of the flow entries: the source, the sink and loopback read path, the counters
// of every received data packet with the media delivery index, and the connection-less
// handshake by which two flow ends find each other.
#pragma once

#include <cstdint>
#include <sys/socket.h>

constexpr int AMB_DATA_OVERHEAD = 56;       // 44-byte header and 12-byte trailer
constexpr int AMB_TCP_MESSAGE_MAX = 1460;   // largest message the TCP framing takes
constexpr int AMB_TCP_PAYLOAD_MAX = AMB_TCP_MESSAGE_MAX - AMB_DATA_OVERHEAD;
constexpr uint32_t AMB_LIMIT_NONE = 0xFFFFFFFF;  // a sink's time or byte limit that never ends it
constexpr int AMB_HELLO_ATTEMPTS = 8;
constexpr uint32_t AMB_HELLO_INTERVAL_US = 100000;
constexpr uint64_t AMB_MDI_PERIOD_US = 1000000;
constexpr int AMB_LEARNING_LEN = 128;

// Flow flags of a set-up.
constexpr uint32_t AMB_FLOW_DROP_BLOCKED = 0x1;
constexpr uint32_t AMB_FLOW_CONNECT = 0x2;
constexpr uint32_t AMB_FLOW_START_CONNECTED = 0x4;

enum AmbTrafficMode : uint32_t { AMB_TRAFFIC_NONE = 0, AMB_TRAFFIC_SOURCE = 1, AMB_TRAFFIC_SINK = 2, AMB_TRAFFIC_LOOPBACK = 3 };
enum AmbRole : uint32_t { AMB_ROLE_SERVER = 1, AMB_ROLE_CLIENT = 2 };
enum AmbLearningType : uint32_t { AMB_LEARNING_HELLO = 1, AMB_LEARNING_ANSWER = 3 };

// Registers the handlers of the source tick, MDI roll-up and handshake retry timers.
void amb_traffic_init();
void amb_source_tick_timer(uint32_t key);
// Rolls the flow's MDI interval up, re-arms it, and ends a sink whose time limit passed.
void amb_mdi_timer(uint32_t key);
void amb_hello_timer(uint32_t key);

// Source.
// Checks the packet size and rate a flow may send with on the layer; 0, or -811 after a
// message naming the value.
int amb_check_packet_params(const char *who, int layer, int64_t payload_size, int64_t rate);
void amb_source_setup(int index, uint32_t rate, uint32_t fill, uint32_t payload_size, uint64_t frames);
int amb_proc_src_start(int index);
int amb_proc_src(int index);
int amb_send_data_pkt(int index, uint8_t *buf, int length, const sockaddr_storage *peer);
// Counts a packet that went out of the pending-send buffer and goes on sourcing.
int amb_source_sent_pending(int index);
void amb_count_txpkt(int index, int length);
void amb_count_looppkt(int index, int length);
void amb_mark_tx_stop(int index);

// Sink and loopback.
int amb_proc_sink(int index);
// Ends a sink or loopback whose time or byte limit is reached; true when it has ended.
bool amb_sink_check_limits(int index);
// Counts one received data message (signature stamp, sequence, latency, gaps, jitter, MDI).
void amb_count_rxpkt(int index, const uint8_t *msg, int length, bool with_ring);
void amb_mdi_reset(int index);
void amb_mdi_rollup(int index);
// Whether a loopback entry may send a message back to this peer: never towards a socket of
// this agent.
bool amb_loop_target_allowed(int index, const sockaddr_storage *peer);
// Refreshes the list of this host's IPv4 addresses that the loopback guard consults.
void amb_refresh_local_addresses();
bool amb_is_local_address(uint32_t addr_net);

// Handshake.
int flow_connect(int index, uint32_t type);
// Fills buf with the CTL_LEARNING message of the entry; 128 bytes.
void amb_build_learning_msg(int index, uint32_t type, uint8_t *buf);
// The entry may now carry data: connected, connection state 4, no more hellos; a source
// that is to start on connection starts.
int amb_flow_now_connected(int index);
// Entries 1 to the last flow entry.
bool amb_is_flow_entry(int index);

// The answer of a TCP set-up that connects: given when the connection stands or has failed.
void amb_defer_setup_answer(int index, uint32_t tn, const sockaddr_storage *peer);
void amb_resolve_setup_answer(int index, int status, int sys_errno);
void amb_drop_setup_answer(int index);
// A TCP set-up's connect has failed: its answer gives the error, and the entry is freed.
void amb_fail_setup_connect(int index, int sys_errno);
// A repeat of a set-up whose answer is still to come.
bool amb_setup_answer_pending(uint32_t cw, uint32_t tn);

// Command-line runs on the control entry.
// Sets up the run of the source, sink or loopback mode; 0, or -1 after its message.
int amb_set_up_run();
// Starts the source run once the agent clock runs.
void amb_start_run();
// Ends the run: the loop returns and the shut-down writes the result report.
void amb_finish_run(const char *who, const char *what);
// Ends a run whose control entry has lost its sockets (a TCP connection closed).
void amb_check_run_channel();
// After the loop of a source run: reads the replies still on their way, for a bounded time.
void amb_drain_run_replies();
// After the loop: the result report to the -w file and, with -p, to the log.
void amb_write_result_reports();
