/*
 * Moves several UDP datagrams per system call in both directions: sendmmsg takes the buffers a
 * caller has prepared, and recvmmsg fills a batch per entry, from which amb_udp_recv_batched
 * copies out one message per call. The socket is read again only when the entry's batch is used
 * up, so messages can wait here while the socket itself has nothing to read; amb_udp_batch_held
 * tells that. Closing an entry has to drop its batch, or the next socket under the same index
 * would deliver the old one's datagrams.
 */
#include "udp_batch.h"

#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "reject_log.h"
#include "traffic.h"
#include "wire.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>

namespace {

// Datagrams read from one entry's socket, handed out in order.
struct ReceiveBatch {
    uint8_t data[AMB_UDP_BATCH][AMB_BUF_SIZE];
    int length[AMB_UDP_BATCH];
    sockaddr_storage peer[AMB_UDP_BATCH];
    int count = 0;
    int next = 0;
};

// Allocated on an entry's first batched receive; until then an entry costs one pointer. Forgetting
// a batch empties it but keeps its memory.
std::unique_ptr<ReceiveBatch> batches[AMB_FD_MAX];

// Fills the entry's batch from its socket; the number read, or -1 (nothing there, or an error
// after which a flow entry is closed).
int fill(int index, ReceiveBatch &b)
{
    const fd_list_entry &e = fd_list[index];
    mmsghdr msgs[AMB_UDP_BATCH];
    iovec iov[AMB_UDP_BATCH];
    memset(msgs, 0, sizeof msgs);
    for (int i = 0; i < AMB_UDP_BATCH; ++i) {
        iov[i] = {b.data[i], AMB_BUF_SIZE};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &b.peer[i];
        msgs[i].msg_hdr.msg_namelen = sizeof b.peer[i];
    }
    int n = recvmmsg(e.socket, msgs, AMB_UDP_BATCH, MSG_DONTWAIT, nullptr);
    if (n < 0)
        return amb_UDP_recv_failed(index);
    b.count = 0;
    b.next = 0;
    for (int i = 0; i < n; ++i) {
        if (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) {
            if (amb_reject_note(AMB_REJECT_LENGTH))
                amb_OS_log_error("ERROR: bad payload length %d in received UDP packet\n", int(msgs[i].msg_len));
            continue;
        }
        // Closes the gaps left by skipped datagrams: if 0 and 2 are whole and 1 was cut off, 2
        // moves to slot 1 and count ends at 2.
        if (b.count != i) {
            memcpy(b.data[b.count], b.data[i], msgs[i].msg_len);
            b.peer[b.count] = b.peer[i];
        }
        b.length[b.count++] = int(msgs[i].msg_len);
    }
    return b.count;
}

} // namespace

int amb_udp_send_batch(int index, uint8_t *const *bufs, const int *lens, int count, const sockaddr_storage *dest)
{
    mmsghdr msgs[AMB_UDP_BATCH];
    iovec iov[AMB_UDP_BATCH];
    sockaddr_in to = {};
    memcpy(&to, dest, sizeof to);
    to.sin_family = AF_INET;
    if (count > AMB_UDP_BATCH)
        count = AMB_UDP_BATCH;
    memset(msgs, 0, sizeof msgs);
    for (int i = 0; i < count; ++i) {
        iov[i] = {bufs[i], size_t(lens[i])};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &to;
        msgs[i].msg_hdr.msg_namelen = sizeof to;
    }
    int n = sendmmsg(fd_list[index].socket, msgs, unsigned(count), MSG_NOSIGNAL);
    // This can be less than count, so the caller may account only for that many packets as sent.
    if (n >= 0)
        return n;
    // A full queue is no error: on 0, amb_proc_src falls back to sending a single packet, which
    // amb_UDP_send can park.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
        return 0;
    int err = errno;
    amb_OS_log_error("%s: ERROR: failed to send UDP packet; error %d\n", "amb_UDP_send", err);
    errno = err;
    return -1;
}

bool amb_udp_batching(int index)
{
    uint32_t mode = fd_list[index].traffic_mode;
    return mode == AMB_TRAFFIC_SINK || mode == AMB_TRAFFIC_LOOPBACK;
}

int amb_udp_recv_batched(int index, uint8_t *buf, int size, const sockaddr_storage **peer, uint8_t **msg)
{
    std::unique_ptr<ReceiveBatch> &slot = batches[index];
    if (!slot)
        slot = std::make_unique<ReceiveBatch>();
    ReceiveBatch &b = *slot;
    // A refill that yields 0, because each datagram read was cut off, is reported like an empty
    // socket.
    if (b.next >= b.count && fill(index, b) <= 0)
        return -1;
    int i = b.next++;
    int n = b.length[i] < size ? b.length[i] : size;
    memcpy(buf, b.data[i], size_t(n));
    // Nothing behind the datagram may look like data from an earlier one.
    memset(buf + n, 0, size_t(size - n));
    // An empty datagram is used up too, but peer and msg stay unset. Otherwise peer points into
    // the batch and holds only until a later refill.
    if (n == 0)
        return 0;
    *peer = &b.peer[i];
    *msg = buf;
    return n;
}

bool amb_udp_batch_held(int index)
{
    return batches[index] && batches[index]->next < batches[index]->count;
}

void amb_udp_batch_forget(int index)
{
    if (batches[index]) {
        batches[index]->count = 0;
        batches[index]->next = 0;
    }
}
