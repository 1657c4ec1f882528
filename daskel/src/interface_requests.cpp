// Interface, scan, OID and WiFi requests (control words 35 to 38, 64, 65 and 138): the checks
// of capability, payload and interface index. Past them the interface layer answers
// (if_answers.cpp, wifi_connect.cpp).
#include "control.h"
#include "if_answers.h"
#include "platform.h"
#include "state.h"
#include "wifi_connect.h"
#include "wire.h"

namespace {

bool has_if_report()
{
    return (amb_caps & AMB_CAP_IF_REPORT) != 0;
}

// The index is unsigned, so a value sent as -1 arrives as 0xFFFFFFFF and fails the comparison with
// the count. With no interfaces listed, no index passes.
bool index_valid(uint32_t index)
{
    return index != 0 && index <= amb_num_ifs;
}

// The request must hold the payload words it reads; else -811.
bool payload_holds(const amb_request &r, int bytes, const char *name)
{
    // Longer payloads pass as well; only the words a handler reads have to be there. On false the
    // request has already been answered, so the caller must return without sending another answer.
    if (r.payload_len >= bytes)
        return true;
    amb_OS_log_error("%s: %s: payload of %d bytes is shorter than the %d it needs\n", "handle_pkt", name,
                     r.payload_len, bytes);
    amb_answer(r, AMB_ERR_BAD_PARAM);
    return false;
}

// Answers and yields 0 in one step, so that a handler can leave with a single return and the
// request gets one answer.
int refuse(const amb_request &r, int status)
{
    amb_answer(r, status);
    return 0;
}

} // namespace

int amb_ctl_scan_results(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_SCAN_RESULTS_REQ called\n", "handle_pkt");
    if (!has_if_report())
        return refuse(r, AMB_ERR_UNSUPPORTED);
    // The length has to be checked before the first amb_get32, because the three words at offsets
    // 0, 4 and 8 are read straight from the payload.
    if (!payload_holds(r, 12, "CTL_SCAN_RESULTS_REQ"))
        return 0;
    uint32_t index = amb_get32(r.payload);
    if (!index_valid(index)) {
        amb_OS_log_error("%s: CTL_SCAN_RESULTS_REQ: Invalid interface index (%d)\n", "handle_pkt", int(index));
        return refuse(r, AMB_ERR_BAD_PARAM);
    }
    // Only the index has been checked by now; the start and end of the page go on as the requester
    // sent them.
    return amb_answer_scan_results(r, index, amb_get32(r.payload + 4), amb_get32(r.payload + 8));
}

int amb_ctl_if_info(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_IF_INFO_REQ called\n", "handle_pkt");
    // Unlike the scan and change requests, this one is served without the AMB_CAP_IF_REPORT
    // capability.
    if (!payload_holds(r, 4, "CTL_IF_INFO_REQ"))
        return 0;
    uint32_t index = amb_get32(r.payload);
    if (!index_valid(index)) {
        amb_OS_log_error("%s: CTL_IF_INFO_REQ: Invalid interface index (%d)\n", "handle_pkt", int(index));
        // An index out of range is answered with AMB_ERR_GENERAL here and for interface changes,
        // but with AMB_ERR_BAD_PARAM for the scan and WiFi requests. A requester can see the
        // difference.
        return refuse(r, AMB_ERR_GENERAL);
    }
    return amb_answer_if_info(r, index);
}

int amb_ctl_if_change(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_IF_CHANGE_INFO_REQ called\n", "handle_pkt");
    if (!has_if_report())
        return refuse(r, AMB_ERR_UNSUPPORTED);
    if (!payload_holds(r, 4, "CTL_IF_CHANGE_INFO_REQ"))
        return 0;
    uint32_t index = amb_get32(r.payload);
    if (!index_valid(index)) {
        amb_OS_log_error("%s: CTL_IF_INFO_REQ: Invalid interface index (%d)\n", "handle_pkt", int(index));
        return refuse(r, AMB_ERR_GENERAL);
    }
    return amb_answer_if_change(r, index);
}

int amb_ctl_oid(const amb_request &r)
{
    if (!payload_holds(r, 8, "CTL_OID_REQ"))
        return 0;
    return amb_answer_oid(r, amb_get32(r.payload), amb_get32(r.payload + 4));
}

int amb_ctl_scan(const amb_request &r)
{
    amb_OS_log_error("%s: CTL_SCAN_REQ called\n", "handle_pkt");
    // The capability is tested before the payload, so without it even a short request is answered
    // with AMB_ERR_UNSUPPORTED.
    if (!has_if_report())
        return refuse(r, AMB_ERR_UNSUPPORTED);
    if (!payload_holds(r, 4, "CTL_SCAN_REQ"))
        return 0;
    uint32_t index = amb_get32(r.payload);
    if (!index_valid(index)) {
        amb_OS_log_error("%s: CTL_SCAN_RESULTS_REQ: if_index(%d) > numIfs(%d)\n", "handle_pkt", int(index),
                         int(amb_num_ifs));
        return refuse(r, AMB_ERR_BAD_PARAM);
    }
    return amb_answer_scan(r, index);
}

// The interface index of a WiFi request is checked like the others: -811 out of range.
static int wifi_request(const amb_request &r, const char *name, int payload_min,
                        int (*handle)(const amb_request &, uint32_t))
{
    amb_OS_log_error("%s: %s called\n", "handle_pkt", name);
    if (!payload_holds(r, payload_min, name))
        return 0;
    // Both WiFi payloads begin with the interface index, so payload_min must be at least 4. The
    // handler is called only with an index that passed the check.
    uint32_t index = amb_get32(r.payload);
    if (!index_valid(index)) {
        amb_OS_log_error("%s: %s: if_index(%d) > numIfs(%d)\n", "handle_pkt", name, int(index), int(amb_num_ifs));
        return refuse(r, AMB_ERR_BAD_PARAM);
    }
    return handle(r, index);
}

int amb_ctl_wifi_connect(const amb_request &r)
{
    // The connect handler reads more than the index, so the minimum is that of the whole connect
    // request, while a disconnect needs just the 4 bytes of the index.
    return wifi_request(r, "CTL_CLNT_CONNECT", connect_req::MIN_SIZE, amb_wifi_connect);
}

int amb_ctl_wifi_disconnect(const amb_request &r)
{
    return wifi_request(r, "CTL_CLNT_DISCONNECT", 4, amb_wifi_disconnect);
}
