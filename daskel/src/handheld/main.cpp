// Process entry of the handheld agent: the reduced platform's sizes and capabilities, then
// the agent with no arguments, so that it always takes its settings from "ambagent.conf",
// then "ambagent.txt", else the defaults.
#include "../fdlist.h"
#include "../iftable.h"
#include "../platform.h"
#include "../startup.h"
#include "../state.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int HANDHELD_FD_ENTRIES = 10;  // control, 8 flows, repository
constexpr uint16_t HANDHELD_CAPS = 0x001F;  // no interface and WLAN reporting

// Sockets must never get the numbers 0 to 2, which the agent's tables read as "none".
void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR);
    }
}
} // namespace

int main(int, char **)
{
    keep_standard_descriptors();
    amb_fd_count = HANDHELD_FD_ENTRIES;
    amb_platform_caps = HANDHELD_CAPS;
    amb_if_max = AMB_IF_MAX_HANDHELD;
    const char *which = nullptr;
    if (amb_OS_install_signals(&which) != 0)
        amb_log("Daskel could not setup %s handler\n", which);
    else
        amb_main(0, nullptr);
    amb_OS_releaseQoS();
    return 0;
}
