#include "netadapters.h"

#include "wlan/simsource.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string kSysNet = "/sys/class/net/";

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

NetAdapter *find(std::vector<NetAdapter> &adapters, const std::string &name)
{
    for (NetAdapter &a : adapters)
        if (a.name == name)
            return &a;
    return nullptr;
}

// The DHCP lease that systemd-networkd keeps for an interface names its server.
void read_dhcp_lease(NetAdapter &a)
{
    unsigned index = if_nametoindex(a.name.c_str());
    if (index == 0)
        return;
    std::ifstream in("/run/systemd/netif/leases/" + std::to_string(index));
    std::string line;
    while (std::getline(in, line)) {
        a.dhcp = true;
        const std::string key = "SERVER_ADDRESS=";
        in_addr server;
        if (line.rfind(key, 0) == 0 && inet_pton(AF_INET, line.substr(key.size()).c_str(), &server) == 1)
            a.dhcp_server = server.s_addr;
    }
}

bool list_system(std::vector<NetAdapter> &adapters)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || find(adapters, i->ifa_name))
            continue;
        const auto *ll = reinterpret_cast<const sockaddr_ll *>(i->ifa_addr);
        NetAdapter a;
        a.name = i->ifa_name;
        a.description = a.name;
        bool wireless = exists(kSysNet + a.name + "/wireless") || exists(kSysNet + a.name + "/phy80211");
        a.if_type = amb_iftype_from_arphrd(ll->sll_hatype, wireless);
        memcpy(a.mac.data(), ll->sll_addr, ll->sll_halen < 6 ? ll->sll_halen : 6);
        a.oper_status = amb_oper_from_text(first_line(kSysNet + a.name + "/operstate"),
                                           (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING));
        adapters.push_back(a);
    }
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        NetAdapter *a = find(adapters, i->ifa_name);
        if (a && a->ipv4 == 0)
            a->ipv4 = reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr;
    }
    freeifaddrs(list);

    uint32_t dns = amb_parse_resolv_dns(read_file("/etc/resolv.conf"));
    for (const auto &[name, gateway] : amb_parse_route_gateways(read_file("/proc/net/route")))
        if (NetAdapter *a = find(adapters, name); a && a->gateway == 0)
            a->gateway = gateway;
    for (NetAdapter &a : adapters) {
        if (a.if_type == AMB_IFTYPE_LOOPBACK)
            continue;
        if (a.ipv4 != 0)
            a.dns = dns;
        read_dhcp_lease(a);
    }
    return true;
}

// The simulated radio: real interfaces it names take its description; the others are added.
void add_simulated(std::vector<NetAdapter> &adapters)
{
    if (!amb_sim().enabled())
        return;
    for (const SimAdapter &s : amb_sim().world().adapters) {
        if (NetAdapter *real = find(adapters, s.name)) {
            real->description = s.description;
            continue;
        }
        NetAdapter a;
        a.name = s.name;
        a.description = s.description;
        a.if_type = s.wireless ? AMB_IFTYPE_WIRELESS : AMB_IFTYPE_ETHERNET;
        if (s.mac)
            memcpy(a.mac.data(), s.mac->data(), 6);
        a.oper_status = s.wireless ? (s.associated() ? AMB_OPER_OPERATIONAL : AMB_OPER_DISCONNECTED)
                                   : amb_oper_from_text(s.oper, false);
        if (a.up()) {
            a.ipv4 = s.ipv4;
            a.gateway = s.gateway;
            a.dns = s.dns;
        }
        a.dhcp = s.dhcp_server != 0;
        a.dhcp_server = s.dhcp_server;
        adapters.push_back(a);
    }
}

}  // namespace

bool amb_list_adapters(std::vector<NetAdapter> &adapters)
{
    adapters.clear();
    if (!list_system(adapters))
        return false;
    add_simulated(adapters);
    return true;
}

int amb_iftype_from_arphrd(int arphrd, bool wireless)
{
    switch (arphrd) {
    case ARPHRD_ETHER:
        return wireless ? AMB_IFTYPE_WIRELESS : AMB_IFTYPE_ETHERNET;
    case ARPHRD_LOOPBACK:
        return AMB_IFTYPE_LOOPBACK;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return AMB_IFTYPE_WIRELESS;
    case ARPHRD_PPP:
        return AMB_IFTYPE_PPP;
    case ARPHRD_NONE:
    case ARPHRD_TUNNEL:
    case ARPHRD_SIT:
        return AMB_IFTYPE_TUNNEL;
    default:
        return AMB_IFTYPE_OTHER;
    }
}

int amb_oper_from_text(const std::string &operstate, bool running)
{
    if (operstate == "up")
        return AMB_OPER_OPERATIONAL;
    if (operstate == "dormant")
        return AMB_OPER_CONNECTING;
    if (operstate == "down" || operstate == "lowerlayerdown")
        return AMB_OPER_DISCONNECTED;
    if (operstate == "notpresent" || operstate == "testing")
        return AMB_OPER_NON_OPERATIONAL;
    // "unknown" (loopback, tunnels): the interface flags decide.
    return running ? AMB_OPER_OPERATIONAL : AMB_OPER_DISCONNECTED;
}

std::vector<std::pair<std::string, uint32_t>> amb_parse_route_gateways(const std::string &text)
{
    std::vector<std::pair<std::string, uint32_t>> gateways;
    std::stringstream in(text);
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> name >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask))
            continue;
        char *end = nullptr;
        unsigned long d = strtoul(dest.c_str(), &end, 16);
        unsigned long m = strtoul(mask.c_str(), nullptr, 16);
        unsigned long g = strtoul(gateway.c_str(), nullptr, 16);
        unsigned long f = strtoul(flags.c_str(), nullptr, 16);
        const unsigned long kRouteUp = 0x1, kRouteGateway = 0x2;
        // The kernel prints the address words as they lie in memory, so they read as network order.
        if (*end == '\0' && d == 0 && m == 0 && (f & kRouteUp) && (f & kRouteGateway) && g != 0)
            gateways.emplace_back(name, uint32_t(g));
    }
    return gateways;
}

uint32_t amb_parse_resolv_dns(const std::string &text)
{
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::string key, value;
        in_addr addr;
        if ((words >> key >> value) && key == "nameserver" && inet_pton(AF_INET, value.c_str(), &addr) == 1)
            return addr.s_addr;
    }
    return 0;
}

bool amb_sys_link_speed(const std::string &name, uint32_t &mbps)
{
    if (name.find('/') != std::string::npos)
        return false;
    std::string text = first_line(kSysNet + name + "/speed");
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v <= 0)
        return false;
    mbps = uint32_t(v);
    return true;
}
