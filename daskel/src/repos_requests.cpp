// Reservation & relay server requests (54, 56, 58, 60, 62): the server role handles them;
// any other agent takes a relay message as a relayed request for itself and refuses the rest.
#include "control.h"
#include "platform.h"
#include "repos_relay.h"
#include "repos_server.h"
#include "settings.h"
#include "wire.h"

int amb_ctl_repos_request(const amb_request &r)
{
    if (amb_repos_role)
        return amb_repos_server_dispatch(r);
    switch (r.cw) {
    case CTL_REPOS_RELAY_REQ:
        return amb_handle_relay_msg(r);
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
    return AMB_ERR_BAD_PARAM;
}
