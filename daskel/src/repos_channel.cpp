/*
 * Prepares the repository entry of the socket table for either role and shuts it down again.
 * Opening reads the test settings, clears the client and relay state, and installs the UDP
 * functions; a server then sets up its table, while a client resolves the server's address. Only
 * after that is the lasting socket opened and stored in the entry. The order matters, because
 * resolving uses the entry's functions and may open probe sockets on the same port.
 */
#include "repos_channel.h"

#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "repos_client.h"
#include "repos_relay.h"
#include "repos_table.h"
#include "settings.h"
#include "timers.h"

#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A positive whole number from the environment, or 0 when unset or not one.
uint64_t env_number(const char *name)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return 0;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    // The number must reach the end of the text: "250" is accepted, while "250ms" stops at the "m"
    // and counts as unset.
    return *end == '\0' ? v : 0;
}

// A failure is logged but does not stop the start; the client then registers under whatever the
// cleared buffer holds.
void read_host_name()
{
    memset(amb_host_name, 0, sizeof amb_host_name);
    if (gethostname(amb_host_name, sizeof amb_host_name - 1) != 0)
        amb_OS_log_error("%s: ERROR: cannot read the host name\n", "amb_repos_open_channel");
    // gethostname need not terminate a name that it had to cut short.
    amb_host_name[sizeof amb_host_name - 1] = '\0';
}

// Tries the looked-up addresses in order: the first one a probe socket on the repository
// port connects to becomes the server address.
int connect_first(const addrinfo *results, uint32_t bind_addr)
{
    fd_list_entry &e = fd_list[amb_repos_index()];
    for (const addrinfo *ai = results; ai; ai = ai->ai_next) {
        if (e.ops.startup() == -1)
            continue;
        int sock = e.ops.open(bind_addr, amb_repos_port);
        if (sock == -1)
            continue;
        // The length is tested first, so the copy below cannot overrun amb_repos_addr. Connecting
        // a UDP socket sends nothing: success shows that the system accepts the address, not that
        // a server answers there.
        bool connected = ai->ai_addrlen <= sizeof amb_repos_addr && connect(sock, ai->ai_addr, ai->ai_addrlen) == 0;
        // Closed before the result is looked at, because the next probe and the lasting socket use
        // the same local port.
        close(sock);
        if (connected) {
            memset(&amb_repos_addr, 0, sizeof amb_repos_addr);
            memcpy(&amb_repos_addr, ai->ai_addr, ai->ai_addrlen);
            return 0;
        }
    }
    return -1;
}

} // namespace

// Must run before the port is compared or opened. A value that is unset, malformed or out of range
// leaves the setting as it was; a port of 70000 is ignored.
void amb_repos_read_test_seams()
{
    if (uint64_t port = env_number("DASKEL_REPOS_PORT"); port > 0 && port < 65536)
        amb_repos_port = uint32_t(port);
    // The environment gives milliseconds and the setting holds microseconds: 500 becomes 500000.
    if (uint64_t ms = env_number("DASKEL_REPOS_RENEW_MS"); ms > 0)
        amb_repos_renew_us = ms * 1000;
    if (uint64_t ms = env_number("DASKEL_REPOS_EXPIRY_MS"); ms > 0)
        repos_expiry_us = ms * 1000;
}

// Tries the text as a dotted address first and looks it up as a host name if that fails. Needs
// amb_repos_server to be set and the entry's functions to be installed.
int getreposaddr(uint32_t bind_addr)
{
    const char *who = "getreposaddr";
    const std::string &text = *amb_repos_server;
    fd_list_entry &e = fd_list[amb_repos_index()];
    // Without a port the registrations would go to port 0 at every renewal.
    size_t port_at = text.find(':');
    // Only the low 16 bits count, so "host:65536" is refused like a text without a port.
    if (port_at == std::string::npos || (atoi(text.c_str() + port_at + 1) & 0xFFFF) == 0) {
        amb_OS_log_error("ERROR: Bad addresses specified for UDP target\n");
        amb_log("ERROR: the repository server %s names no port\n", text.c_str());
        return -1;
    }
    // Here a non-zero result means success, the opposite of this function's own return value.
    if (e.ops.set_target && e.ops.set_target(text.c_str(), &amb_repos_addr) != 0)
        return 0;

    amb_OS_log_error("%s:Address is not dotted decimal. Trying getaddrinfo\n", who);
    size_t colon = text.find(':');
    std::string host = text.substr(0, colon);
    std::string service = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    amb_OS_log_error("%s:Address %s. Port %d\n", who, host.c_str(), atoi(service.c_str()));
    addrinfo hints = {};
    // IPv4 only, which fits the client: same_socket_address accepts no other family when the
    // answer comes.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || !results) {
        amb_OS_log_error("%s:ERROR: getaddrinfo returned NULL for repository server.\n", who);
        return -1;
    }
    amb_OS_log_error("%s:getaddrinfo succeeded\n", who);
    int result = connect_first(results, bind_addr);
    // The list can go now, since connect_first has copied the address it chose.
    freeaddrinfo(results);
    if (result != 0)
        amb_OS_log_error("%s:ERROR: Could not connect.\n", who);
    return result;
}

int amb_repos_open_channel(uint32_t bind_addr)
{
    amb_repos_read_test_seams();
    amb_repos_reset_client();
    amb_relay_reset();
    // Entry 0 must already have its port at this point, or the comparison means nothing.
    if (amb_repos_port == fd_list[0].bind_port) {
        amb_log("ERROR: Control port %d is same as repository port %d. Choose a different control port.\n",
                int(fd_list[0].bind_port), int(amb_repos_port));
        return -1;
    }
    int index = amb_repos_index();
    fd_list_entry &e = fd_list[index];
    // Comes before getreposaddr, which calls the functions installed here.
    if (setup_funct_ptrs(index, AMB_LAYER_UDP) == -1)
        return -1;
    e.layer = AMB_LAYER_UDP;
    if (amb_repos_role)
        repos_init();
    else if (getreposaddr(bind_addr) != 0)
        return -1;
    if (e.ops.startup() == -1) {
        amb_log("ERROR: Cannot initialize Repository control network interface\n");
        return -1;
    }
    int sock = e.ops.open(bind_addr, amb_repos_port);
    if (sock == -1) {
        amb_log("ERROR: Cannot open Repository network interface\n");
        return -1;
    }
    e.socket = sock;
    e.bind_addr = bind_addr;
    e.bind_port = amb_repos_port;
    if (e.ops.connect)
        e.ops.connect(index);
    // Only a client sends its host name and renews its registration. The handler is installed
    // here, but no registration is sent yet.
    if (!amb_repos_role) {
        read_host_name();
        amb_timer_handlers[AMB_TIMER_REPOS_REREGISTER] = amb_repos_timer_expired;
    }
    return 0;
}

void amb_repos_close_channel()
{
    fd_list_entry &e = fd_list[amb_repos_index()];
    // 0 marks an entry whose socket was never opened, so closing after a failed or skipped start
    // does nothing.
    if (e.socket == 0)
        return;
    if (e.ops.close)
        e.ops.close(amb_repos_index());
    if (e.ops.cleanup)
        e.ops.cleanup();
}
