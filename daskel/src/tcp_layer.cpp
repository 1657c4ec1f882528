// The TCP layer: non-blocking stream sockets of TCP flows, their connect, listen and accept,
// and the re-framing of the byte stream into agent messages.
#include "layers.h"

#include "platform.h"
#include "settings.h"
#include "tcp_framing.h"
#include "timers.h"
#include "traffic.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace {

// Socket options of every TCP socket; failures only log. False when a buffer size could not
// be set or read back.
bool set_options(int sock, const char *who)
{
    bool buffers_ok = true;
    for (int option : {SO_SNDBUF, SO_RCVBUF}) {
        int size = AMB_SOCKET_BUFFER;
        if (setsockopt(sock, SOL_SOCKET, option, &size, sizeof size) != 0) {
            amb_OS_log_error("%s: ERROR: setsockopt failed with error %s\n", who, strerror(errno));
            buffers_ok = false;
        }
        socklen_t len = sizeof size;
        // Only the success of the read counts; the size that comes back is not compared with the
        // one asked for.
        if (getsockopt(sock, SOL_SOCKET, option, &size, &len) != 0) {
            amb_OS_log_error("%s: ERROR: getsockopt failed with error %s\n", who, strerror(errno));
            buffers_ok = false;
        }
    }
    int on = 1;
    // Turns off the delay that gathers small writes, so that short messages leave at once. A
    // failure here or with SO_LINGER does not change the result.
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        amb_OS_log_error("%s:setsockopt TCP_NODELAY failed \n", who);
    linger lg = {1, 0};  // a close resets the connection
    if (setsockopt(sock, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) != 0)
        amb_OS_log_error("%s:setsockopt SO_LINGER failed \n", who);
    return buffers_ok;
}

void close_after_error(int index)
{
    amb_TCP_close(index);
    fd_list[index].connected = 0;
    fd_list[index].socket = 0;
}

// Sends what waits in the pending buffer; true when it is empty afterwards, false when the
// socket takes no more now; -1 in *error on a failure.
bool flush_pending(fd_list_entry &e, int *error)
{
    while (e.pending_len > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        ssize_t n = send(e.socket, e.pending_buf, e.pending_len, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return false;
            *error = errno;
            return false;
        }
        // A partial send moves the rest to the front: of 1000 waiting bytes with 600 sent, 400
        // remain and the loop tries again.
        memmove(e.pending_buf, e.pending_buf + n, e.pending_len - uint32_t(n));
        e.pending_len -= uint32_t(n);
    }
    e.send_pending = 0;
    return true;
}

// Keeps the bytes behind those already waiting; 1, or -1 when they do not fit.
int keep_pending(fd_list_entry &e, const uint8_t *buf, int length)
{
    // All or nothing: bytes that do not fit leave the buffer as it was, and the caller finds
    // ENOBUFS in errno.
    if (e.pending_len + uint32_t(length) > sizeof e.pending_buf) {
        amb_OS_log_error("%s: ERROR: %d bytes do not fit the pending buffer; dropped\n", "amb_TCP_send", length);
        errno = ENOBUFS;
        return -1;
    }
    memcpy(e.pending_buf + e.pending_len, buf, size_t(length));
    e.pending_len += uint32_t(length);
    e.send_pending = 1;
    return 1;
}

} // namespace

int amb_TCP_open(uint32_t bind_addr, uint32_t port)
{
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        amb_OS_log_error("ERROR: Cannot create a TCP socket\n");
        return -1;
    }
    if (amb_check_socket_limit(sock, "amb_TCP_open") != 0)
        return -1;
    // The result is ignored here, so a socket with other buffer sizes is still used;
    // amb_TCP_accept refuses one.
    set_options(sock, "amb_TCP_open");
    return amb_bind_or_close(sock, bind_addr, port == 0 ? AMB_DEFAULT_PORT : port,
                             "ERROR: Cannot bind the TCP socket to the specified port number\n");
}

int amb_TCP_close(int index)
{
    if (index < 0 || index >= amb_fd_count)
        return -1;
    fd_list_entry &e = fd_list[index];
    e.running = 0;
    // Without this the source tick could still fire for a flow whose sockets are gone.
    amb_timer_remove(e.flow_id, AMB_TIMER_SOURCE_TICK);
    // close gives 0 or -1, so the OR is -1 when either close failed. A socket field of 0 means
    // there is none.
    int result = 0;
    if (e.listen_socket != 0)
        result |= close(e.listen_socket);
    if (e.socket != 0)
        result |= close(e.socket);
    e.listen_socket = 0;
    e.socket = 0;
    e.conn_state = AMB_CONN_CLOSED;
    e.established = 0;
    e.connected = 0;
    e.send_pending = 0;
    e.pending_len = 0;
    // Bytes left from the old connection would otherwise be taken as the start of the next one's
    // stream.
    e.tcp_fill = 0;
    return result;
}

int amb_TCP_set_target(const char *text, sockaddr_storage *addr)
{
    return amb_set_target_text(text, addr, "TCP");
}

int amb_TCP_listen(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.connected) {
        amb_OS_log_error("ERROR: listen called on an already connected socket \n");
        return -1;
    }
    if (listen(e.socket, 1) != 0) {
        // Logging may change errno, so it is saved and put back for the caller.
        int err = errno;
        amb_OS_log_error("%s: ERROR: Cannot listen for incoming connections on TCP socket with error = \n",
                         "amb_TCP_listen");
        errno = err;
        return -1;
    }
    // The descriptor moves rather than being copied: amb_TCP_close closes both fields, and the
    // same number in each would be closed twice. It also leaves socket free for a connection.
    e.listen_socket = e.socket;
    e.socket = 0;
    e.conn_state = AMB_CONN_LISTENING;
    return 0;
}

int amb_TCP_accept(int listen_socket, sockaddr_storage *peer)
{
    socklen_t len = sizeof(sockaddr_in);
    memset(peer, 0, sizeof *peer);
    // An accepted socket does not inherit the non-blocking mode of the listening one on Linux, so
    // the flags are given again.
    int sock = accept4(listen_socket, reinterpret_cast<sockaddr *>(peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock < 0) {
        amb_OS_log_error("ERROR: Failed to accept to remote client with error %d\n", errno);
        return -1;
    }
    if (amb_check_socket_limit(sock, "amb_TCP_accept") != 0)
        return -1;
    if (!set_options(sock, "amb_TCP_accept")) {
        close(sock);
        return -1;
    }
    return sock;
}

// A result of 0 means connected or still connecting; conn_state tells which. Only -1 is a failure,
// with its cause in errno.
int amb_TCP_connect(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.connected)
        return 0;
    if (connect(e.socket, reinterpret_cast<const sockaddr *>(&e.peer), sizeof(sockaddr_in)) == 0) {
        e.connected = 1;
        e.conn_state = AMB_CONN_CONNECTED;
        e.established = 1;
        return 0;
    }
    if (errno == EINPROGRESS || errno == EAGAIN) {
        // The flag is set although no bytes need be waiting: a non-blocking connect shows its end
        // by the socket becoming writable.
        e.send_pending = 1;
        e.conn_state = AMB_CONN_HANDSHAKE;
        return 0;
    }
    int err = errno;
    amb_OS_log_error("%s: Cannot connect to remote TCP socket for send (%d)\n", "amb_TCP_connect", err);
    errno = err;
    return -1;
}

// Returns 0 when the message was sent whole or dropped under AMB_FLOW_DROP_BLOCKED, 1 when bytes
// of it were kept for later, and -1 with errno on failure. The address is unused, since the stream
// has one peer.
int amb_TCP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *)
{
    fd_list_entry &e = fd_list[index];
    int error = 0;
    // Bytes of an earlier message go first, so that messages never interleave on the stream.
    if (e.pending_len > 0 && !flush_pending(e, &error)) {
        // flush_pending also returns false when the socket is merely full; only a nonzero error
        // marks a failure.
        if (error != 0) {
            amb_OS_log_error("%s: ERROR: failed to send TCP packet; error %d\n", "amb_TCP_send", error);
            errno = error;
            return -1;
        }
        // No byte of the new message has gone out yet, so it can be dropped whole without harming
        // the stream.
        if (e.flow_flags & AMB_FLOW_DROP_BLOCKED)
            return 0;
        return keep_pending(e, buf, length);
    }
    ssize_t n = send(e.socket, buf, size_t(length), MSG_NOSIGNAL);
    if (n == length) {
        e.send_pending = 0;
        return 0;
    }
    // The rest is kept even under AMB_FLOW_DROP_BLOCKED, because a message cut short would spoil
    // the framing at the receiver. With 600 of 1000 bytes sent, 400 are kept.
    if (n >= 0)
        return keep_pending(e, buf + n, length - int(n));
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        if (e.flow_flags & AMB_FLOW_DROP_BLOCKED) {
            e.send_pending = 0;
            return 0;
        }
        amb_clock_update();
        return keep_pending(e, buf, length);
    }
    amb_OS_log_error("%s: ERROR: failed to send TCP packet; error %d\n", "amb_TCP_send", err);
    errno = err;
    return -1;
}

int amb_TCP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg)
{
    fd_list_entry &e = fd_list[index];
    // Held messages are served before the socket is read, since one recv can bring several and
    // each call hands out just one.
    int taken = amb_tcp_take_message(e.tcp_buf, &e.tcp_fill, buf, size);
    if (taken == 0) {
        // A result of 0 leaves fewer than 1460 bytes held, so a larger tcp_buf still has room. A
        // recv with a length of 0 would return 0 and look like a close.
        uint32_t room = sizeof e.tcp_buf - e.tcp_fill;
        if (room > AMB_BUF_SIZE)
            room = AMB_BUF_SIZE;
        ssize_t n = recv(e.socket, e.tcp_buf + e.tcp_fill, room, 0);
        // Nothing to read now gives the same -1 as a failure, but the connection stays open.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return -1;
        // Peers close with a reset (no lingering): that is their close, not a failure.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            amb_OS_log_error("%s: ERROR: Connection closed to remote client\n", "amb_TCP_recv");
            close_after_error(index);
            return -1;
        }
        if (n < 0) {
            amb_OS_log_error("%s: ERROR: recv failed with error %d\n", "amb_TCP_recv", errno);
            close_after_error(index);
            return -1;
        }
        e.tcp_fill += uint32_t(n);
        // The new bytes may still not complete a message; the 0 is then returned and peer and msg
        // stay unset.
        taken = amb_tcp_take_message(e.tcp_buf, &e.tcp_fill, buf, size);
    }
    if (taken <= 0)
        return taken;
    *peer = &e.peer;
    *msg = buf;
    return taken;
}

int amb_TCP_dump(const uint8_t *buf, int length)
{
    amb_log("\n-- TCP Packet ---------------------\n");
    amb_log("\n\tTCP packet payload:");
    amb_dump_bytes(buf, length);
    return 0;
}

bool amb_tcp_message_held(int index)
{
    // True from the size of an empty message on, so the next one may still be incomplete. It shows
    // buffered data for which the socket need not become readable again.
    return fd_list[index].tcp_fill >= uint32_t(AMB_HDR_LEN + AMB_TRAILER_LEN);
}
