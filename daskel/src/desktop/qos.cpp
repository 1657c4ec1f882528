// Per-flow QoS marking: the DSCP goes into the socket's IP type-of-service byte and its
// class (DSCP bits 3 to 5) into the socket priority.
#include "../fdlist.h"
#include "../platform.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip.h>

namespace {
// Indexed like fd_list; marked_count must equal the number of true entries, since amb_OS_initQoS
// relies on it.
bool marked[AMB_FD_MAX];
int marked_count;  // entries whose marking is in place

bool set_marking(int sock, int tos, int priority)
{
    if (setsockopt(sock, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0) {
        amb_OS_log_error("ERROR: Cannot set IP_TOS socket option %d\n", errno);
        return false;
    }
    // A refused priority is just a warning: the type-of-service byte is already set, so the
    // marking still counts as done.
    if (setsockopt(sock, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority) != 0)
        amb_OS_log_error("%s: WARNING: Cannot set SO_PRIORITY %d: error %d\n", "amb_OS_setQoS", priority, errno);
    return true;
}
} // namespace

int amb_OS_initQoS()
{
    // A repeated call must not forget markings still in place.
    if (marked_count > 0)
        return 0;
    for (bool &m : marked)
        m = false;
    return 0;
}

int amb_OS_setQoS(int index)
{
    fd_list_entry &e = fd_list[index];
    if (e.socket == 0)
        return -1;
    // DSCP fills the upper six bits of the byte: 46 gives tos 184 and priority 5.
    int tos = int((e.dscp & 0x3F) << 2);
    int priority = int((e.dscp >> 3) & 7);
    if (!set_marking(e.socket, tos, priority))
        return -1;
    // Marking an entry again, say with a new DSCP, must not count it twice.
    if (!marked[index]) {
        marked[index] = true;
        ++marked_count;
    }
    return 0;
}

int amb_OS_delQoS(int index)
{
    amb_OS_log_error("%s: cleanup...\n", "amb_OS_delQoS");
    if (!marked[index])
        return 0;
    int zero = 0;
    // Without a socket there are no options to put back, but the entry's mark still has to go.
    if (fd_list[index].socket != 0) {
        setsockopt(fd_list[index].socket, IPPROTO_IP, IP_TOS, &zero, sizeof zero);
        setsockopt(fd_list[index].socket, SOL_SOCKET, SO_PRIORITY, &zero, sizeof zero);
    }
    marked[index] = false;
    if (--marked_count < 1)
        marked_count = 0;
    return 0;
}

void amb_OS_releaseQoS()
{
    // Drops the records alone; socket options stay as they are.
    for (bool &m : marked)
        m = false;
    marked_count = 0;
}
