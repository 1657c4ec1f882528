// This host's IPv4 addresses, for the loopback guard: a message is never sent back towards
// a socket of this agent.
#include "traffic.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <vector>

namespace {
std::vector<uint32_t> local_addresses;  // network order
bool listed;
} // namespace

void amb_refresh_local_addresses()
{
    local_addresses.clear();
    listed = true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            local_addresses.push_back(reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
}

bool amb_is_local_address(uint32_t addr_net)
{
    uint32_t host = ntohl(addr_net);
    if (host == INADDR_ANY || (host >> 24) == 127)
        return true;
    if (!listed)
        amb_refresh_local_addresses();
    for (uint32_t a : local_addresses)
        if (a == addr_net)
            return true;
    return false;
}
