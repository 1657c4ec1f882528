// The UDP layer: non-blocking datagram sockets of the control, flow and repository entries.
#include "layers.h"

#include "platform.h"
#include "reject_log.h"
#include "settings.h"
#include "timers.h"
#include "udp_batch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

namespace {

// Source address of the last received datagram, shared by every UDP entry.
sockaddr_storage udp_peer;

// Asks for AMB_SOCKET_BUFFER bytes and reads the setting back. The kernel may grant another size,
// and the two are not compared, so only a failing call gives false. The socket stays open then;
// amb_UDP_open closes it.
bool set_buffer(int sock, int option, const char *set_msg, const char *get_msg)
{
    int size = AMB_SOCKET_BUFFER;
    if (setsockopt(sock, SOL_SOCKET, option, &size, sizeof size) != 0) {
        amb_OS_log_error(set_msg, "amb_UDP_open", errno);
        return false;
    }
    socklen_t len = sizeof size;
    if (getsockopt(sock, SOL_SOCKET, option, &size, &len) != 0) {
        amb_OS_log_error(get_msg, "amb_UDP_open", errno);
        return false;
    }
    return true;
}

bool keeps_socket_on_error(int index)
{
    return index == 0 || index == amb_repos_index();
}

} // namespace

int amb_UDP_open(uint32_t bind_addr, uint32_t port)
{
    // Non-blocking, so a full or empty queue shows up as EAGAIN in the send and receive functions
    // and does not stall the caller.
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        amb_OS_log_error("ERROR: Cannot create a UDP socket\n");
        return -1;
    }
    if (amb_check_socket_limit(sock, "amb_UDP_open") != 0)
        return -1;
    if (!set_buffer(sock, SO_SNDBUF, "%s: ERROR: setsockopt for send buffer failed with error %d\n",
                    "%s: ERROR: getsockopt for send buffer failed with error %d\n")
        || !set_buffer(sock, SO_RCVBUF, "%s: ERROR: setsockopt for SO_RCVBUF failed with error %d\n",
                       "%s: ERROR: getsockopt for SO_RCVBUF failed with error %d\n")) {
        close(sock);
        return -1;
    }
    return amb_bind_or_close(sock, bind_addr, port == 0 ? AMB_DEFAULT_PORT : port,
                             "ERROR: Cannot bind the UDP socket to the specified port number\n");
}

int amb_UDP_close(int index)
{
    fd_list_entry &e = fd_list[index];
    // Clearing running and removing the tick before the socket goes keeps a queued source tick
    // from working on a closed entry.
    e.running = 0;
    amb_timer_remove(e.flow_id, AMB_TIMER_SOURCE_TICK);
    amb_udp_batch_forget(index);
    int result = 0;
    // A socket of 0 marks an entry that has none, so a second close skips the system call and
    // returns 0.
    if (e.socket != 0) {
        result = close(e.socket);
        e.socket = 0;
    }
    return result;
}

// Parses "host:port" and returns the port in host order. 0 means failure, so a port text that atoi
// reads as 0 counts as a failure as well.
int amb_set_target_text(const char *text, sockaddr_storage *addr, const char *layer)
{
    std::string t(text);
    size_t colon = t.find(':');
    std::string host = t.substr(0, colon);
    std::string port = colon == std::string::npos ? std::string() : t.substr(colon + 1);
    // Seven characters is the shortest dotted IPv4 address with four parts. A text without a colon
    // leaves port empty and is refused here too.
    if (host.size() < 7 || port.empty() || host.size() > AMB_TARGET_HOST_MAX
        || port.size() > AMB_TARGET_PORT_MAX) {
        amb_OS_log_error("ERROR: Bad addresses specified for %s target\n", layer);
        return 0;
    }
    in_addr_t a = inet_addr(host.c_str());
    // INADDR_NONE is also the value of the all-ones broadcast address, which is therefore refused
    // like a malformed one.
    if (a == INADDR_NONE) {
        amb_OS_log_error("ERROR: Bad format for user-supplied %s address\n", layer);
        return 0;
    }
    uint16_t p = uint16_t(atoi(port.c_str()));
    sockaddr_in *in = reinterpret_cast<sockaddr_in *>(addr);
    // Written only once the host has parsed, so the refusals above leave addr as it was.
    memset(addr, 0, sizeof *addr);
    in->sin_family = AF_INET;
    in->sin_port = htons(p);
    in->sin_addr.s_addr = a;
    return p;
}

int amb_UDP_set_target(const char *text, sockaddr_storage *addr)
{
    return amb_set_target_text(text, addr, "UDP");
}

int amb_UDP_set_address(uint32_t length, const uint8_t *bytes, uint32_t port_net, sockaddr_storage *addr)
{
    if (length != 4) {
        amb_OS_log_error("ERROR: Bad address specified for UDP target\n");
        return 0;
    }
    sockaddr_in *in = reinterpret_cast<sockaddr_in *>(addr);
    memset(addr, 0, sizeof *addr);
    in->sin_family = AF_INET;
    memcpy(&in->sin_addr.s_addr, bytes, 4);
    // The port comes as a 32-bit value in network order: the bytes 00 00 13 88 become 5000 through
    // ntohl, and htons stores them as the two bytes 13 88.
    in->sin_port = htons(uint16_t(ntohl(port_net)));
    // Still in network order: callers can test it for zero, but it is not the port number on a
    // little-endian machine.
    return int(port_net);
}

// Decides by errno, so it must run straight after the failed receive, with no call between that
// could change it. An empty queue or an interrupted call is silent and leaves the entry open.
int amb_UDP_recv_failed(int index)
{
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return -1;
    amb_OS_log_error("ERROR: failed to receive UDP packet; error %d\n", errno);
    // The control and repository channels drop the datagram and keep listening.
    if (!keeps_socket_on_error(index)) {
        amb_UDP_close(index);
        fd_list[index].connected = 0;
        fd_list[index].socket = 0;
    }
    return -1;
}

// Outside the batched path, peer points to storage that the next receive on another entry
// overwrites, so a caller must copy an address it wants to keep.
int amb_UDP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg)
{
    if (amb_udp_batching(index))
        return amb_udp_recv_batched(index, buf, size, peer, msg);
    fd_list_entry &e = fd_list[index];
    socklen_t alen = sizeof udp_peer;
    // With MSG_TRUNC the kernel returns the datagram's real length even when it exceeds size,
    // which is what lets the check below notice and drop a cut-off message.
    ssize_t n = recvfrom(e.socket, buf, size_t(size), MSG_TRUNC, reinterpret_cast<sockaddr *>(&udp_peer), &alen);
    if (n < 0)
        return amb_UDP_recv_failed(index);
    if (n > size) {
        if (amb_reject_note(AMB_REJECT_LENGTH))
            amb_OS_log_error("ERROR: bad payload length %d in received UDP packet\n", int(n));
        return -1;
    }
    // Nothing behind the datagram may look like data from an earlier one.
    memset(buf + n, 0, size_t(size - n));
    if (n == 0)
        return 0;
    *peer = &udp_peer;
    *msg = buf;
    return int(n);
}

// Returns 0 when the packet is done with, 1 when it was parked for later, and -1 with errno on an
// error.
int amb_UDP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    fd_list_entry &e = fd_list[index];
    sockaddr_in to = {};
    memcpy(&to, dest, sizeof to);
    to.sin_family = AF_INET;
    ssize_t n = sendto(e.socket, buf, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (n >= 0) {
        e.send_pending = 0;
        return 0;
    }
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        // With this bit set, a packet that would block is given up and reported as sent: the
        // source counts it and goes on to the next.
        if (e.flow_flags & 1) {
            e.send_pending = 0;
            return 0;
        }
        if (length > int(sizeof e.pending_buf)) {
            amb_OS_log_error("%s: ERROR: a message of %d bytes does not fit the pending buffer; dropped\n",
                             "amb_UDP_send", length);
            errno = err;
            return -1;
        }
        // A copy is needed because the caller reuses its buffer. It also keeps the wire order of
        // an odd-length packet, whose last two bytes amb_send_data_pkt swaps back in the original
        // after this returns.
        memcpy(e.pending_buf, buf, size_t(length));
        e.pending_len = uint32_t(length);
        e.send_pending = 1;
        amb_clock_update();
        // On 1 the source neither counts the packet nor arms its next tick;
        // amb_source_sent_pending does the counting and carries on once the parked packet has gone
        // out.
        return 1;
    }
    amb_OS_log_error("%s: ERROR: failed to send UDP packet; error %d\n", "amb_UDP_send", err);
    errno = err;
    return -1;
}

int amb_UDP_dump(const uint8_t *buf, int length)
{
    amb_log("-- UDP Packet ---------------------\n");
    amb_log("\tUDP packet payload:");
    amb_dump_bytes(buf, length);
    return 0;
}

int amb_UDP_listen(int index)
{
    fd_list[index].connected = 0;
    fd_list[index].conn_state = AMB_CONN_LISTENING;
    return 0;
}

// UDP has no handshake, so the entry counts as connected at once. The socket itself is not tied to
// a peer; each send names its destination.
int amb_UDP_connect(int index)
{
    fd_list[index].connected = 1;
    fd_list[index].conn_state = AMB_CONN_CONNECTED;
    return 0;
}
