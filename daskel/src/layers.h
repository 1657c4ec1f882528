// Protocol layers of the socket entries and their operation tables.
#pragma once

#include "fdlist.h"

constexpr int AMB_LAYER_COUNT = 5;
constexpr int AMB_SOCKET_BUFFER = 1048576;

// The operation table of each layer (WLAN, Ethernet, IP, UDP, TCP). The fuzz target and
// tests replace a layer's table to send into a sink instead of the network.
extern layer_ops amb_layer_table[AMB_LAYER_COUNT];

// Fills the entry's operations for the layer; 0, or -1 for a layer the agent does not have.
int setup_funct_ptrs(int index, int layer);

int amb_sock_startup();
int amb_sock_cleanup();

// UDP layer.
int amb_UDP_open(uint32_t bind_addr, uint32_t port);
int amb_UDP_close(int index);
int amb_UDP_set_target(const char *text, sockaddr_storage *addr);
int amb_UDP_set_address(uint32_t length, const uint8_t *bytes, uint32_t port_net, sockaddr_storage *addr);
int amb_UDP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg);
int amb_UDP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
int amb_UDP_dump(const uint8_t *buf, int length);
int amb_UDP_listen(int index);
int amb_UDP_connect(int index);
// A receive that failed (errno set): nothing to read is quiet; any other error is logged and
// closes a flow entry, while the control and repository channels keep listening. -1.
int amb_UDP_recv_failed(int index);

// TCP layer; a message held whole in the entry's reassembly buffer is handed out without a read.
int amb_TCP_open(uint32_t bind_addr, uint32_t port);
int amb_TCP_close(int index);
int amb_TCP_set_target(const char *text, sockaddr_storage *addr);
int amb_TCP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg);
int amb_TCP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
int amb_TCP_dump(const uint8_t *buf, int length);
int amb_TCP_listen(int index);
int amb_TCP_accept(int listen_socket, sockaddr_storage *peer);
int amb_TCP_connect(int index);
bool amb_tcp_message_held(int index);

// Raw IP layer (closed like UDP). The dump takes the packet with its IP header and the
// length of the payload behind it.
extern int amb_raw_socket;  // the socket opened last
int amb_IP_open(uint32_t bind_addr, uint32_t protocol);
int amb_IP_set_target(const char *text, sockaddr_storage *addr);
int amb_IP_set_address(uint32_t length, const uint8_t *bytes, uint32_t port_net, sockaddr_storage *addr);
int amb_IP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg);
int amb_IP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
int amb_IP_dump(const uint8_t *packet, int length);

// Parses "a.b.c.d:port" into addr; the port, or 0 after the layer's message.
int amb_set_target_text(const char *text, sockaddr_storage *addr, const char *layer);

// Writes "\n\t\t%04d: " before every 16th byte and "%02x " per byte, then "\n".
void amb_dump_bytes(const uint8_t *buf, int length);
// Binds the socket to the IPv4 address and port; the socket, or -1 after the failure text
// with the socket closed.
int amb_bind_or_close(int sock, uint32_t bind_addr, uint32_t port, const char *failure);
// A freshly opened socket must be below FD_SETSIZE to be watched by select; 0 or -1 (closed).
int amb_check_socket_limit(int sock, const char *who);
