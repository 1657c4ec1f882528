// Reservation & relay server requests that reach an agent that is not the server.
#include "control.h"
#include "platform.h"
#include "wire.h"

int amb_ctl_repos_request(const amb_request &r)
{
    switch (r.cw) {
    case CTL_REPOS_UNREG_REQ:
        amb_OS_log_error("%s: Got unexpected Repository unregister request.\n", "handle_pkt");
        break;
    case CTL_REPOS_REG_REQ:
        amb_OS_log_error("%s: Got unexpected Repository register request.\n", "handle_pkt");
        break;
    case CTL_REPOS_QUERY_REQ:
        amb_OS_log_error("%s: Got unexpected Repository Query request.\n", "handle_pkt");
        break;
    default:
        break;
    }
    return 0;
}
