/*
 * Gives each protocol layer a table of operations and copies the chosen one into a socket entry,
 * so that code working on an entry can call its layer through pointers. The remaining functions
 * are helpers for the layers: a hex dump, binding, and the check against the select limit. Both
 * socket helpers close the socket when they fail, so a caller that gets -1 must not close it
 * again.
 */
#include "layers.h"

#include "platform.h"
#include "repos_relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

int fail0() { return -1; }
int ok0() { return 0; }
int fail_open(uint32_t, uint32_t) { return -1; }
int ok_close(int) { return 0; }
// Setting a target reports failure as 0, since success is the port number; the other failing
// placeholders return -1.
int fail_target(const char *, sockaddr_storage *) { return 0; }
int ok_address(uint32_t, const uint8_t *, uint32_t, sockaddr_storage *) { return 0; }
int fail_recv(int, uint8_t *, int, const sockaddr_storage **, uint8_t **) { return -1; }
int fail_send(int, const uint8_t *, int, const sockaddr_storage *) { return -1; }
int fail_dump(const uint8_t *, int) { return -1; }

// WLAN and Ethernet have only placeholder operations.
constexpr layer_ops placeholder_ops = {
    fail0, fail0, fail_open, ok_close, fail_target, ok_address, fail_recv, fail_send,
    fail0, fail_dump, nullptr, nullptr, nullptr, fail_send,
};

// The initialisers are positional, so their order must follow the members of layer_ops. A null
// pointer marks an operation the layer lacks, here accept, and has to be tested before a call.
constexpr layer_ops udp_ops = {
    amb_sock_startup, amb_sock_cleanup, amb_UDP_open, amb_UDP_close, amb_UDP_set_target,
    amb_UDP_set_address, amb_UDP_recv, amb_UDP_send, ok0, amb_UDP_dump, amb_UDP_listen,
    nullptr, amb_UDP_connect, amb_common_pre_send,
};

constexpr layer_ops ip_ops = {
    amb_sock_startup, amb_sock_cleanup, amb_IP_open, amb_UDP_close, amb_IP_set_target,
    amb_IP_set_address, amb_IP_recv, amb_IP_send, ok0, amb_IP_dump, nullptr,
    nullptr, nullptr, amb_IP_send,
};

constexpr layer_ops tcp_ops = {
    amb_sock_startup, amb_sock_cleanup, amb_TCP_open, amb_TCP_close, amb_TCP_set_target,
    amb_UDP_set_address, amb_TCP_recv, amb_TCP_send, ok0, amb_TCP_dump, amb_TCP_listen,
    amb_TCP_accept, amb_TCP_connect, amb_TCP_send,
};

} // namespace

// The position is the layer number: 0 and 1 are placeholders, 2 is IP, 3 UDP and 4 TCP.
layer_ops amb_layer_table[AMB_LAYER_COUNT] = {placeholder_ops, placeholder_ops, ip_ops, udp_ops, tcp_ops};

int setup_funct_ptrs(int index, int layer)
{
    if (layer < 0 || layer >= AMB_LAYER_COUNT || !amb_layer_table[layer].startup) {
        amb_OS_log_error("%s: ERROR: Invalid protocol layer specified\n", "setup_funct_ptrs");
        return -1;
    }
    // The entry takes over the table as it is now, so a table replaced later affects only entries
    // set up after that.
    fd_list[index].ops = amb_layer_table[layer];
    return 0;
}

int amb_sock_startup()
{
    return 0;
}

int amb_sock_cleanup()
{
    return 0;
}

void amb_dump_bytes(const uint8_t *buf, int length)
{
    for (int i = 0; i < length; ++i) {
        if (i % 16 == 0)
            amb_log("\n\t\t%04d: ", i);
        amb_log("%02x ", buf[i]);
    }
    amb_log("\n");
}

int amb_bind_or_close(int sock, uint32_t bind_addr, uint32_t port, const char *failure)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    // The address is stored as given and must already be in network order, while the port comes in
    // host order and is converted on the next line.
    addr.sin_addr.s_addr = bind_addr;
    addr.sin_port = htons(uint16_t(port));
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return sock;
    // The calls below can overwrite errno, so it is kept for the log text and put back for the
    // caller.
    int err = errno;
    // The message's own line, then what could not be bound and why.
    char address[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &addr.sin_addr, address, sizeof address);
    size_t length = strlen(failure);
    // One trailing newline is dropped so that address, port and reason follow on the same line.
    if (length > 0 && failure[length - 1] == '\n')
        --length;
    amb_OS_log_error("%.*s: %s port %u: %s\n", int(length), failure, address, unsigned(uint16_t(port)), strerror(err));
    close(sock);
    errno = err;
    return -1;
}

int amb_check_socket_limit(int sock, const char *who)
{
    // An fd_set has room for descriptors 0 to FD_SETSIZE - 1; FD_SET with a larger one would write
    // outside it.
    if (sock < FD_SETSIZE)
        return 0;
    amb_OS_log_error("%s: ERROR: socket %d is beyond the %d that select can watch\n", who, sock, FD_SETSIZE);
    close(sock);
    return -1;
}
