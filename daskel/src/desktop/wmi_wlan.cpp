/*
 * Checks and logs an adapter description, then passes it to the back-end's scan trigger, whose
 * error text goes to the log and not to the caller.
 */
#include "wmi_wlan.h"

#include "../platform.h"

#include <cstring>
#include <string>

int wmiWlanInterface::scanNetworks(const char *description)
{
    const char *who = "wmiWlanInterface::scanNetworks";
    if (!description || !*description) {
        amb_OS_log_error("%s: interfaceName is NULL or empty\n", who);
        return 0;
    }
    amb_OS_log_error("%s: Interface description(%d) = %s\n\n", who, int(strlen(description)), description);
    std::string error;
    if (backend_.triggerScan(description, error) != WLAN_OK)
        amb_OS_log_error("error = %s\n", error.c_str());
    return 1;
}
