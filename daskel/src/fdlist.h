// The socket-entry table: control entry 0, flow entries, repository entry last.
#pragma once

#include "wire.h"

#include <cstdint>
#include <sys/socket.h>

// Array capacity; loops over entries in use go by amb_fd_count, which must not exceed it.
constexpr int AMB_FD_MAX = 42;
constexpr int AMB_STATS_WORDS = 40;  // 320-byte statistics record per entry

// Operations of one socket entry, chosen by its protocol layer (setup_funct_ptrs).
struct layer_ops {
    int (*startup)();
    int (*cleanup)();
    int (*open)(uint32_t bind_addr, uint32_t port);
    // A negative result means failure, and callers then report errno. They also test this pointer
    // for null before calling.
    int (*close)(int index);
    int (*set_target)(const char *text, sockaddr_storage *addr);
    int (*set_address)(uint32_t length, const uint8_t *bytes, uint32_t port_net, sockaddr_storage *addr);
    int (*recv)(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg);
    int (*send)(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
    int (*spare)();
    int (*dump)(const uint8_t *buf, int length);
    int (*listen)(int index);
    int (*accept)(int listen_socket, sockaddr_storage *peer);
    // Negative on failure. For TCP it takes the place of the hello exchange; for other layers
    // mark_connected calls it and ignores the result.
    int (*connect)(int index);
    // The handshake arms its next hello timer just when this returns 0.
    int (*send_to_peer)(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
};

// A client goes from closed through handshake to connected, and back to closed when its hellos run
// out. A server goes from listening to connected.
enum AmbConnState { AMB_CONN_CLOSED = 0, AMB_CONN_LISTENING = 1, AMB_CONN_HANDSHAKE = 2, AMB_CONN_CONNECTED = 4 };

// reset_fd_entry blanks this with memset, so members must stay plain data for which zero bytes are
// a valid blank state.
struct fd_list_entry {
    uint64_t frames_left;
    uint64_t bytes_sent;
    uint64_t byte_rate;
    uint64_t interval;
    uint64_t source_start;
    uint64_t first_activity;
    uint64_t time_limit;
    uint64_t prev_clock;
    uint64_t prev_sig_stamp;
    // 0 means no socket, which works because start-up keeps descriptors 0 to 2 occupied.
    int32_t socket;
    int32_t listen_socket;
    uint32_t pkt_len_copy;
    uint32_t pkt_len;
    uint32_t fill;
    uint32_t dscp;
    uint32_t traffic_mode;
    uint32_t role;
    // Key for flow lookup and for the flow's timers; it must not change while such a timer is
    // pending.
    uint32_t flow_id;
    uint32_t rx_flow_id;
    uint32_t last_tn;
    uint32_t last_cw;
    uint32_t tcp_fill;
    uint32_t layer;
    uint32_t bind_port;
    uint32_t byte_limit;
    uint32_t loopback_marker;
    uint64_t received_count;
    uint32_t established;
    uint32_t conn_state;
    uint32_t flow_flags;
    // Type of the last handshake message sent. The hello timer feeds it back into flow_connect, so
    // a waiting client repeats its hello.
    uint32_t learning_type;
    uint8_t connected;
    uint8_t send_pending;
    uint8_t tx_seq;
    uint8_t running;
    uint8_t sink_running;
    uint8_t last_rx_seq;
    uint8_t req_seq;
    uint32_t bind_addr;
    layer_ops ops;
    uint8_t msg_buf[AMB_BUF_SIZE];
    // Follows the handshake: a server takes the hello's sender, a client the source of the first
    // answer.
    sockaddr_storage peer;
    uint8_t tcp_buf[8192];
    uint8_t pending_buf[AMB_BUF_SIZE];
    uint32_t pending_len;
    uint32_t hello_interval;
    // Counts hellos including the first, and returns to 0 on connecting or giving up.
    uint32_t hello_attempts;
};

extern fd_list_entry fd_list[AMB_FD_MAX];
extern uint64_t flow_stats[AMB_FD_MAX][AMB_STATS_WORDS];
// Entries in use on this platform: 42 on the desktop, 10 on the handheld.
extern int amb_fd_count;

// With 42 entries the repository is 41 and the flows are 1 to 40.
inline int amb_repos_index() { return amb_fd_count - 1; }
inline int amb_last_flow_index() { return amb_fd_count - 2; }
// A listening socket alone is enough to keep an entry in use.
inline bool amb_entry_free(int i) { return fd_list[i].socket == 0 && fd_list[i].listen_socket == 0; }

int get_index_for_flow(uint32_t flow_id);
int get_index_for_rx_flow(uint32_t flow_id);
void reset_fd_entry(int index);
void clear_flow_stats(int index);
// Clears the statistics records of the control and flow entries (0 to the last flow entry).
void amb_clear_all_flow_stats();
