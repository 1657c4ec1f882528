// The handheld's QoS: the flow's DSCP goes into its socket's IP type-of-service byte.
#include "../fdlist.h"
#include "../platform.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip.h>

int amb_OS_initQoS()
{
    return 0;
}

int amb_OS_setQoS(int index)
{
    int tos = int((fd_list[index].dscp & 0x3F) << 2);
    if (setsockopt(fd_list[index].socket, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0) {
        amb_OS_log_error("ERROR: Cannot set IP_TOS socket option %d\n", errno);
        return -1;
    }
    return 0;
}

int amb_OS_delQoS(int)
{
    return 0;
}

void amb_OS_releaseQoS()
{
}
