// The raw IP layer: a raw IPv4 socket per entry for its IP protocol number. Received packets
// carry their IP header, which the receive strips; sent messages get theirs from the system.
// Opening one needs the right to open raw sockets.
#include "layers.h"

#include "platform.h"
#include "reject_log.h"
#include "traffic.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// Used when the caller passes protocol 0. 254 is one of the two numbers set aside for experiments,
// shown as Test_1 in the dump.
constexpr int DEFAULT_PROTOCOL = 254;
// An IPv4 header without options: five words of four bytes.
constexpr int MIN_IP_HEADER = 20;
// The two attempt limits bound the retries within one call, so a socket that keeps reporting a
// passing error cannot hold up the caller for good.
constexpr int SEND_ATTEMPTS = 10;
constexpr int READ_ATTEMPTS = 10;

// Source address of the last received packet, shared by every IP entry.
sockaddr_storage ip_peer;

// Labels for the header dump; nothing is decided by them, and a number without a label prints as
// UNKNOWN.
const char *protocol_name(int p)
{
    switch (p) {
    case 1: return "ICMP";
    case 2: return "IGMP";
    case 6: return "TCP";
    case 8: return "EGP";
    case 9: return "IGRP";
    case 17: return "UDP";
    case 41: return "IPv6_in_v4";
    case 45: return "IDRP";
    case 46: return "RSVP";
    case 81: return "VMTP";
    case 83: return "Vines";
    case 89: return "OSPF";
    case 103: return "PIM";
    case 115: return "L2TP";
    case 131: return "PIPE";
    case 253: return "Test_2";
    case 254: return "Test_1";
    case 255: return "RESERVED";
    default: return "UNKNOWN";
    }
}

// Clears the whole storage first, so the port and the unused bytes are zero. The address is
// already in network order and is stored unchanged.
void set_ipv4(sockaddr_storage *addr, uint32_t addr_net)
{
    memset(addr, 0, sizeof *addr);
    sockaddr_in *in = reinterpret_cast<sockaddr_in *>(addr);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = addr_net;
}

} // namespace

// The raw socket opened last. amb_IP_open sets it only after a successful bind, so a failed open
// leaves the earlier value.
int amb_raw_socket;

// Returns a non-blocking socket bound to bind_addr (network order), or -1. Raw sockets have no
// ports, so the bind chooses just the local address.
int amb_IP_open(uint32_t bind_addr, uint32_t protocol)
{
    int sock = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol == 0 ? DEFAULT_PROTOCOL : int(protocol));
    if (sock < 0) {
        // Saved because logging may change errno, and the caller should find the reason for the
        // failed socket call.
        int err = errno;
        amb_OS_log_error("ERROR: Cannot create a raw (IP) socket\n");
        errno = err;
        return -1;
    }
    if (amb_check_socket_limit(sock, "amb_IP_open") != 0)
        return -1;
    // The results are ignored on purpose of the call's outcome: a socket with smaller buffers than
    // asked for still works, so this is no reason to fail the open.
    for (int option : {SO_SNDBUF, SO_RCVBUF}) {
        int size = AMB_SOCKET_BUFFER;
        setsockopt(sock, SOL_SOCKET, option, &size, sizeof size);
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = bind_addr;
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        int err = errno;
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &addr.sin_addr, address, sizeof address);
        amb_OS_log_error("ERROR: Failed to bind IP socket to local address (%d): %s: %s\n", err, address, strerror(err));
        // close may change errno too, so the saved value is put back after it.
        close(sock);
        errno = err;
        return -1;
    }
    amb_raw_socket = sock;
    return sock;
}

int amb_IP_set_target(const char *text, sockaddr_storage *addr)
{
    in_addr_t a = inet_addr(text);
    if (a == INADDR_NONE) {
        amb_OS_log_error("ERROR: Bad format for user-supplied IP address\n");
        return 0;
    }
    set_ipv4(addr, a);
    return int(a);
}

// Takes the address as four bytes in network order, and returns 1, or 0 for another length. The
// unnamed argument is ignored.
int amb_IP_set_address(uint32_t length, const uint8_t *bytes, uint32_t, sockaddr_storage *addr)
{
    if (length != 4) {
        amb_OS_log_error("ERROR: Bad address specified for IP target\n");
        return 0;
    }
    uint32_t a;
    // Copied rather than read through a pointer, since the bytes need not be aligned for a 32-bit
    // read.
    memcpy(&a, bytes, 4);
    set_ipv4(addr, a);
    return 1;
}

// Returns 0 when the message was sent or dropped, 1 when it was kept in the entry for later, and
// -1 with errno set on failure.
int amb_IP_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest)
{
    fd_list_entry &e = fd_list[index];
    sockaddr_in to = {};
    // Works on a copy, so clearing the port does not touch the caller's address.
    memcpy(&to, dest, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = 0;
    for (int attempt = 0; attempt < SEND_ATTEMPTS; ++attempt) {
        if (sendto(e.socket, buf, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to) >= 0) {
            e.send_pending = 0;
            return 0;
        }
        int err = errno;
        if (err == ETIMEDOUT)
            continue;
        // A full send queue is a send that would block: the message waits, or is dropped.
        if (err == EAGAIN || err == EWOULDBLOCK || err == ENOBUFS) {
            // A dropped message also returns 0, so the caller cannot tell it from a sent one.
            // Messages too long for pending_buf end here as well.
            if ((e.flow_flags & AMB_FLOW_DROP_BLOCKED) || length > int(sizeof e.pending_buf))
                return 0;
            // memmove also allows buf to be pending_buf itself, as when a kept message is sent
            // again and blocks once more.
            memmove(e.pending_buf, buf, size_t(length));
            e.pending_len = uint32_t(length);
            e.send_pending = 1;
            return 1;
        }
        amb_OS_log_error("ERROR: failed to send IP packet; error %d\n", err);
        errno = err;
        return -1;
    }
    amb_OS_log_error("ERROR: too many timeout failures while attempting to send IP packet\n");
    errno = ETIMEDOUT;
    return -1;
}

// Returns the payload length and points msg into buf behind the IP header, or returns -1 when
// nothing usable arrived. peer points to the shared ip_peer, so it must be used or copied before
// the next receive on any IP entry.
int amb_IP_recv(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg)
{
    fd_list_entry &e = fd_list[index];
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        socklen_t alen = sizeof ip_peer;
        // With MSG_TRUNC the call returns the packet's full length even when buf is smaller, which
        // is how an oversized packet is noticed below.
        ssize_t n = recvfrom(e.socket, buf, size_t(size), MSG_TRUNC, reinterpret_cast<sockaddr *>(&ip_peer), &alen);
        if (n < 0) {
            if (errno == ETIMEDOUT || errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                amb_OS_log_error("ERROR: failed to receive IP packet; error %d\n", errno);
            return -1;
        }
        if (n == 0)
            continue;
        int received = n > size ? size : int(n);
        // The low four bits count words of four bytes: a first byte of 0x45 gives 5 * 4 = 20.
        int header = (buf[0] & 0x0F) * 4;
        // The 16-bit casts turn lengths above 32767 negative, so such packets fail the check
        // below: a total of 40000 becomes -25536.
        int total = int(int16_t(uint16_t(buf[2] << 8 | buf[3])));
        int payload = int(int16_t(uint16_t(received - header)));
        // The smaller of the two lengths wins, which cuts off bytes behind the packet's own end.
        // With 60 bytes received, a 20-byte header and a total length of 50, the payload goes from
        // 40 to 30.
        if (total - header < payload)
            payload = total - header;
        if (n > size || received < MIN_IP_HEADER || header < MIN_IP_HEADER || payload < 0 || header + payload > received) {
            if (amb_reject_note(AMB_REJECT_LENGTH))
                amb_OS_log_error("ERROR: bad payload length %d in received IP packet\n", payload);
            return -1;
        }
        // Gives the peer the same form as the addresses made by set_ipv4, whose port is zero.
        reinterpret_cast<sockaddr_in *>(&ip_peer)->sin_port = 0;
        *peer = &ip_peer;
        *msg = buf + header;
        return payload;
    }
    return -1;
}

// length counts the payload, not the packet. The caller must supply at least 20 readable header
// bytes, since the fields are read without a check.
int amb_IP_dump(const uint8_t *packet, int length)
{
    amb_log("-- IP Packet ---------------------\n");
    if (length < 0)
        length = 0;
    int header = (packet[0] & 0x0F) * 4;
    uint16_t total = uint16_t(packet[2] << 8 | packet[3]);
    uint16_t frag = uint16_t(packet[6] << 8 | packet[7]);
    uint16_t checksum = uint16_t(packet[10] << 8 | packet[11]);
    uint32_t src = uint32_t(packet[12]) << 24 | uint32_t(packet[13]) << 16 | uint32_t(packet[14]) << 8 | packet[15];
    uint32_t dst = uint32_t(packet[16]) << 24 | uint32_t(packet[17]) << 16 | uint32_t(packet[18]) << 8 | packet[19];
    amb_log("\tIHL %d TOS %d (0x%x) Total Length %d\n", packet[0] & 0x0F, packet[1], packet[1], total);
    // The top three bits are the flags and the lower 13 the offset in units of eight bytes: 0x4000
    // prints flags 0x2, offset 0.
    amb_log("\tIdent %d Flags 0x%x Frag offset %d\n", packet[4] << 8 | packet[5], frag >> 13, frag & 0x1FFF);
    amb_log("\tTTL %d Protocol %d (%s) Header Checksum %d (0x%x)\n", packet[8], packet[9], protocol_name(packet[9]),
            checksum, checksum);
    amb_log("\tSource IP Addr 0x%x (%d.%d.%d.%d)", src, src >> 24, (src >> 16) & 0xFF, (src >> 8) & 0xFF, src & 0xFF);
    amb_log(" Dest IP Addr 0x%x (%d.%d.%d.%d)\n\n", dst, dst >> 24, (dst >> 16) & 0xFF, (dst >> 8) & 0xFF, dst & 0xFF);
    amb_log("\tIP packet payload:");
    amb_dump_bytes(packet + (header >= MIN_IP_HEADER ? header : MIN_IP_HEADER), length);
    return 0;
}
