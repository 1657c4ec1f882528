/*
 * Lists the machine's network adapters with their type, state, addresses, gateway, name server and
 * DHCP server. amb_list_adapters answers from the open scope's copy if there is one; otherwise it
 * takes the system listing and adds the simulated adapters to it. The system listing is itself
 * kept between calls, and SystemWatch decides whether it still stands or must be read again. Link
 * speeds are kept beside it and dropped when it is renewed. These caches are plain variables
 * without a lock, so calls must not overlap.
 */
#include "netadapters.h"

#include "platform.h"

#include "wlan/simsource.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kSysNet = "/sys/class/net/";

// A file that cannot be opened gives an empty string, which the parsers below turn into "no
// gateway" or "no name server" rather than a failure.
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

// The pointer leads into the vector, so it must not be used after a push_back on it.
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
    // Leases are filed by interface index, not by name; 0 means the interface is gone since it was
    // listed.
    unsigned index = if_nametoindex(a.name.c_str());
    if (index == 0)
        return;
    std::ifstream in("/run/systemd/netif/leases/" + std::to_string(index));
    std::string line;
    while (std::getline(in, line)) {
        // Any line in the lease file proves a lease, so dhcp can be true while dhcp_server is
        // still 0.
        a.dhcp = true;
        const std::string key = "SERVER_ADDRESS=";
        in_addr server;
        if (line.rfind(key, 0) == 0 && inet_pton(AF_INET, line.substr(key.size()).c_str(), &server) == 1)
            a.dhcp_server = server.s_addr;
    }
}

// Works in two passes over one getifaddrs list: packet-family entries create the adapters, then
// IPv4 entries fill in addresses, since the order of the two families is not relied on. An
// interface without a packet entry is not listed. Only a failing getifaddrs makes the result
// false; files that are missing just leave their fields unset.
bool read_system(std::vector<NetAdapter> &adapters)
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
        // Hardware addresses differ in length: a shorter one leaves the remaining bytes of mac as
        // they were, a longer one is cut to 6.
        memcpy(a.mac.data(), ll->sll_addr, ll->sll_halen < 6 ? ll->sll_halen : 6);
        a.oper_status = amb_oper_from_text(first_line(kSysNet + a.name + "/operstate"),
                                           (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING));
        adapters.push_back(a);
    }
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        NetAdapter *a = find(adapters, i->ifa_name);
        // The first IPv4 address reported for an interface is kept; further ones are ignored.
        if (a && a->ipv4 == 0)
            a->ipv4 = reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr;
    }
    freeifaddrs(list);

    uint32_t dns = amb_parse_resolv_dns(read_file("/etc/resolv.conf"));
    // An interface with several default routes keeps the first in table order; metrics are not
    // compared.
    for (const auto &[name, gateway] : amb_parse_route_gateways(read_file("/proc/net/route")))
        if (NetAdapter *a = find(adapters, name); a && a->gateway == 0)
            a->gateway = gateway;
    for (NetAdapter &a : adapters) {
        if (a.if_type == AMB_IFTYPE_LOOPBACK)
            continue;
        // The name server is system-wide, so each adapter that has an IPv4 address gets the same
        // one.
        if (a.ipv4 != 0)
            a.dns = dns;
        read_dhcp_lease(a);
    }
    return true;
}

// The system's part of the listing is read again only when the kernel reported a change of a
// link, an IPv4 address or a route (a route netlink socket listening to those groups), or
// when the name server file or the DHCP lease folder changed (looked at once a second at
// most); else the last reading stands.
// Without the netlink socket every listing reads the system.
class SystemWatch {
public:
    // Not a mere query: it empties the socket and renews the file stamps, so a change is reported
    // once. After false the caller must read the system again and report the outcome through
    // took().
    bool unchanged()
    {
        if (sock_ == -1)
            open_socket();
        bool quiet = sock_ >= 0 && valid_;
        char buf[8192];
        for (;;) {
            // The messages are not parsed, as any of them calls for a full reading. The loop goes
            // on until nothing is queued, or one burst of changes would cause several readings.
            ssize_t n = sock_ >= 0 ? recv(sock_, buf, sizeof buf, MSG_DONTWAIT) : -1;
            if (n > 0 || (n < 0 && errno == ENOBUFS)) {
                quiet = false;  // a change, or more of them than the socket could hold
                continue;
            }
            break;
        }
        // The files are looked at once a second at most, not on every request.
        const uint64_t now = amb_clock(1);
        // A file changed between two looks is not lost, because the old stamps stay until the next
        // one: after a look at 5000 ms, a change at 5300 is found by the first call from 6000 on.
        // The very first look has nothing to compare with and counts as a change.
        if (!files_checked_ || now - files_checked_ms_ >= FILE_CHECK_MS) {
            const FileStamp resolv = stamp("/etc/resolv.conf"), leases = stamp("/run/systemd/netif/leases");
            quiet = quiet && files_checked_ && resolv == resolv_ && leases == leases_;
            resolv_ = resolv;
            leases_ = leases;
            files_checked_ = true;
            files_checked_ms_ = now;
        }
        return quiet;
    }

    // A failed reading is not kept, so the next listing tries again.
    void took(bool ok) { valid_ = ok && sock_ >= 0; }

private:
    // A missing file has the default stamp, so staying absent is no change, while appearing or
    // vanishing is. The inode tells a file replaced by another of equal size.
    struct FileStamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtime_ns = 0;
        bool operator==(const FileStamp &o) const
        {
            return exists == o.exists && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
        }
    };

    static FileStamp stamp(const char *path)
    {
        FileStamp f;
        struct stat st;
        if (stat(path, &st) == 0) {
            f.exists = true;
            f.inode = st.st_ino;
            f.size = st.st_size;
            f.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        return f;
    }

    void open_socket()
    {
        sock_ = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl groups = {};
        groups.nl_family = AF_NETLINK;
        groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
        if (sock_ >= 0 && bind(sock_, reinterpret_cast<sockaddr *>(&groups), sizeof groups) != 0) {
            close(sock_);
            sock_ = -2;
        }
        // -1 means not yet tried and -2 failed for good; unchanged() opens the socket only at -1.
        if (sock_ < 0)
            sock_ = -2;  // not again
    }

    static constexpr uint64_t FILE_CHECK_MS = 1000;

    int sock_ = -1;
    bool valid_ = false;
    FileStamp resolv_, leases_;
    bool files_checked_ = false;
    uint64_t files_checked_ms_ = 0;
};

SystemWatch system_watch;
std::vector<NetAdapter> system_listing;
bool system_ok;
std::map<std::string, std::pair<bool, uint32_t>> link_speeds;  // of the current system listing

bool list_system(std::vector<NetAdapter> &adapters)
{
    // The watch is emptied before the reading, not after: a change that arrives meanwhile stays
    // queued and causes another reading next time.
    if (!system_watch.unchanged()) {
        system_listing.clear();
        link_speeds.clear();
        system_ok = read_system(system_listing);
        system_watch.took(system_ok);
    }
    // Handed out as a copy, so that the simulated adapters added by the caller never enter the
    // kept listing.
    adapters = system_listing;
    return system_ok;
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
        // A simulated wired adapter has no interface flags, so a state text that
        // amb_oper_from_text does not know counts as disconnected.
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

namespace {
int scope_depth;
uint64_t scope_generation;
bool scope_listed;
bool scope_ok;
std::vector<NetAdapter> scope_listing;
} // namespace

// Scopes may nest; only the outermost starts a new generation, and inner ones share its listing.
AmbAdapterListingScope::AmbAdapterListingScope()
{
    if (scope_depth++ == 0)
        ++scope_generation;
}

// Generations start at 1, so 0 can stand for "no scope open". An equal non-zero value means the
// same outermost scope still holds.
uint64_t amb_listing_scope()
{
    return scope_depth > 0 ? scope_generation : 0;
}

AmbAdapterListingScope::~AmbAdapterListingScope()
{
    if (--scope_depth == 0) {
        scope_listed = false;
        scope_listing.clear();
    }
}

// Inside a scope the first result is repeated until the outermost scope closes, even a failed one.
// On failure the list is empty and no simulated adapters are added.
bool amb_list_adapters(std::vector<NetAdapter> &adapters)
{
    if (scope_depth > 0 && scope_listed) {
        adapters = scope_listing;
        return scope_ok;
    }
    adapters.clear();
    bool ok = list_system(adapters);
    if (ok)
        add_simulated(adapters);
    if (scope_depth > 0) {
        scope_listed = true;
        scope_ok = ok;
        scope_listing = adapters;
    }
    return ok;
}

// The wireless hint matters for ARPHRD_ETHER alone, because Linux reports ordinary WiFi interfaces
// as Ethernet; the IEEE80211 types are wireless by themselves.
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

// The running flag counts only when the text is none of the known states, which includes the empty
// text of an unreadable operstate file.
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

// Returns a pair for each usable default route, in table order, so a name can occur more than
// once. Gateways are in network order.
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

// Gives the first IPv4 name server in network order, or 0 without one. Lines naming an IPv6 server
// fail inet_pton and are passed over.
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

// Use mbps only after true: a first failed reading leaves it untouched, while a failure repeated
// from the cache sets it to 0.
bool amb_sys_link_speed(const std::string &name, uint32_t &mbps)
{
    // The name becomes part of a path, so a slash would lead out of the interface's folder.
    if (name.find('/') != std::string::npos)
        return false;
    // A speed changes with the link, which renews the listing and forgets the speeds read.
    if (auto known = link_speeds.find(name); known != link_speeds.end()) {
        mbps = known->second.second;
        return known->second.first;
    }
    std::string text = first_line(kSysNet + name + "/speed");
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    // The kernel may give -1 for an unknown speed, and reading the file can fail while the link is
    // down; both end here as not ok.
    bool ok = !text.empty() && *end == '\0' && v > 0;
    if (ok)
        mbps = uint32_t(v);
    // Failures are kept too, so an interface without a speed is not read again until list_system
    // renews the listing.
    link_speeds[name] = {ok, ok ? uint32_t(v) : 0};
    return ok;
}
