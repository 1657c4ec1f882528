// Process entry of the desktop agent.
#include "../platform.h"
#include "../startup.h"
#include "../state.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Sockets must never get the numbers 0 to 2, which the agent's tables read as "none".
void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR);
    }
}

// There is no ecosystem traffic device here: DASKEL_ECOSYSTEM_HOST=1 makes this agent
// announce itself as the agent of one, whose console the main program then opens.
void announce_ecosystem_host()
{
    const char *value = getenv("DASKEL_ECOSYSTEM_HOST");
    if (value && strcmp(value, "1") == 0)
        amb_platform_caps |= AMB_CAP_ECOSYSTEM;
}
} // namespace

int main(int argc, char **argv)
{
    keep_standard_descriptors();
    announce_ecosystem_host();
    const char *which = nullptr;
    if (amb_OS_install_signals(&which) != 0)
        amb_log("Daskel could not setup %s handler\n", which);
    else
        amb_main(argc, argv);
    amb_OS_releaseQoS();
    amb_OS_close_log();
    return 0;
}
