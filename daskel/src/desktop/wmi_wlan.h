// The management scan trigger: asks the driver of the adapter with this description to scan.
#pragma once

#include "../wlan/backend.h"

class wmiWlanInterface
{
public:
    explicit wmiWlanInterface(WlanBackend &backend) : backend_(backend) {}
    virtual ~wmiWlanInterface() = default;

    // 1, also when the trigger failed (the failure is only logged); 0 without a description.
    virtual int scanNetworks(const char *description);

private:
    WlanBackend &backend_;
};
