// The machine's network adapters as one listing: the real interfaces (getifaddrs,
// /sys/class/net, /proc/net/route, /etc/resolv.conf) followed by the virtual adapters of the
// simulated radio. Types and operational states use the interface-row values that the
// interface layers map: type 6 Ethernet, 24 software loopback, 71 wireless.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum : int {
    AMB_IFTYPE_OTHER = 1,
    AMB_IFTYPE_ETHERNET = 6,
    AMB_IFTYPE_PPP = 23,
    AMB_IFTYPE_LOOPBACK = 24,
    AMB_IFTYPE_WIRELESS = 71,
    AMB_IFTYPE_TUNNEL = 131,
};

// Operational status of an interface row; the agent reports it plus 1.
enum : int {
    AMB_OPER_NON_OPERATIONAL = 0,
    AMB_OPER_UNREACHABLE = 1,
    AMB_OPER_DISCONNECTED = 2,
    AMB_OPER_CONNECTING = 3,
    AMB_OPER_CONNECTED = 4,
    AMB_OPER_OPERATIONAL = 5,
};

struct NetAdapter {
    std::string name;
    std::string description;
    int if_type = AMB_IFTYPE_OTHER;
    std::array<uint8_t, 6> mac{};
    int oper_status = AMB_OPER_NON_OPERATIONAL;
    uint32_t ipv4 = 0;  // first unicast IPv4 address, network order; 0 for none
    bool dhcp = false;
    uint32_t dhcp_server = 0;
    uint32_t gateway = 0;
    uint32_t dns = 0;

    bool up() const { return oper_status == AMB_OPER_OPERATIONAL; }
};

// The listing in system order, then the virtual adapters; false when it cannot be read.
// Inside a listing scope the machine is listed once and every further call gets that listing.
bool amb_list_adapters(std::vector<NetAdapter> &adapters);

// While one exists, the adapters are listed at most once: one request or one poll sees one
// picture of the machine, however many of its steps ask for it.
class AmbAdapterListingScope {
public:
    AmbAdapterListingScope();
    ~AmbAdapterListingScope();
    AmbAdapterListingScope(const AmbAdapterListingScope &) = delete;
    AmbAdapterListingScope &operator=(const AmbAdapterListingScope &) = delete;
};

// The number of the listing scope open now (each outermost scope has its own), 0 outside any.
uint64_t amb_listing_scope();

// Pieces of the listing, kept apart so that they can be tested on their own.
int amb_iftype_from_arphrd(int arphrd, bool wireless);
int amb_oper_from_text(const std::string &operstate, bool running);
// Default gateway of every interface in /proc/net/route's text: name, gateway pairs.
std::vector<std::pair<std::string, uint32_t>> amb_parse_route_gateways(const std::string &text);
// First IPv4 name server in /etc/resolv.conf's text; 0 for none.
uint32_t amb_parse_resolv_dns(const std::string &text);
// Link speed of a real interface in Mbit/s; false when the system does not know it.
bool amb_sys_link_speed(const std::string &name, uint32_t &mbps);
