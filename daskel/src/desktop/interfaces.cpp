// The interface layer of this machine: one process-wide layer object, chosen by the platform
// version, over one WLAN back-end: the simulated radio when DASKEL_WLAN_SIM names a file, else
// this machine's radios. The common code reaches the layer through these wrappers, each of
// which does nothing and returns 0 without the object.
#include "../iflayer.h"
#include "../iftable.h"
#include "../platform.h"
#include "../state.h"
#include "../timers.h"
#include "../linuxwlan/linux_backend.h"
#include "../wlan/simbackend.h"
#include "../wlan/simsource.h"
#include "ifstats_vista.h"
#include "ifstats_xp.h"
#include "osversion.h"

#include <memory>
#include <new>

namespace {

constexpr uint64_t POLL_INTERVAL_US = 1000000;

std::unique_ptr<WlanBackend> backend;
std::unique_ptr<InterfaceStats> layer;

// The back-end, and a log line that says which it is and, for the real one, which radios
// the kernel has now (more may be plugged in later).
std::unique_ptr<WlanBackend> choose_backend()
{
    if (amb_sim().enabled()) {
        amb_log("WLAN back end: simulated radio of %s\n", amb_sim().path().c_str());
        return std::make_unique<SimWlanBackend>();
    }
    auto real = std::make_unique<LinuxWlanBackend>();
    std::vector<std::string> radios;
    std::string names;
    if (real->openClient() == WLAN_OK && real->enumInterfaces(radios) == WLAN_OK)
        for (const std::string &name : radios)
            names += " " + name;
    amb_log("WLAN back end: this machine's radios (nl80211, NetworkManager); wireless interfaces:%s\n",
            names.empty() ? " none, every interface is wired" : names.c_str());
    return real;
}

void poll_tick(uint32_t)
{
    amb_clock_update();
    if (layer)
        layer->checkAllIfChanges();
    amb_timer_add(0, POLL_INTERVAL_US, AMB_TIMER_IF_POLL);
}

}  // namespace

int amb_OS_initInterface()
{
    try {
        backend = choose_backend();
        if (amb_OS_isXP()) {
            amb_log("Invoking XP handler\n");
            layer = std::make_unique<InterfaceStatsXP>(*backend);
        } else {
            amb_log("Invoking Native Wifi handler\n");
            layer = std::make_unique<InterfaceStatsVista>(*backend);
        }
    } catch (const std::exception &) {
        amb_OS_log_error("%s: caught exception\n", "amb_OS_initInterface");
        return 0;
    }
    amb_OS_armInterfacePoll();
    return 1;
}

void amb_OS_destroyInterface()
{
    layer.reset();
    backend.reset();
}

void amb_OS_armInterfacePoll()
{
    if (!layer)
        return;
    amb_timer_handlers[AMB_TIMER_IF_POLL] = poll_tick;
    amb_timer_add(0, POLL_INTERVAL_US, AMB_TIMER_IF_POLL);
}

int amb_OS_freeInterfaceTable()
{
    if (layer)
        return layer->freeInterfaceTable();
    amb_zero_if_table();
    return 0;
}

int amb_OS_enumerateAllInterfaces()
{
    if (!layer)
        return 0;
    layer->freeInterfaceTable();
    return layer->enumerateAllInterfaces();
}

int amb_OS_pollInterfaces()
{
    return layer ? layer->checkAllIfChanges() : 0;
}

int amb_OS_getInterfaceBssid(uint32_t index, uint8_t *bssid)
{
    return layer ? layer->getInterfaceBssid(index, bssid) : 0;
}

int amb_OS_getInterfaceSsid(uint32_t index, uint8_t *ssid)
{
    return layer ? layer->getInterfaceSsid(index, ssid) : 0;
}

int amb_OS_connectToAP(uint32_t index, const uint8_t (*bssids)[6], uint32_t count, const uint8_t *ssid,
                       uint32_t ssid_len)
{
    return layer ? layer->doConnectToAP(index, bssids, count, ssid, ssid_len) : 0;
}

int amb_OS_scanInterface(uint32_t index)
{
    return layer ? layer->scanInterface(index) : 0;
}

int amb_OS_getScanResults(uint32_t index, uint32_t start, uint32_t end)
{
    return layer ? layer->getScanResults(index, start, end) : 0;
}

int amb_OS_getOidValue(uint32_t index, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t *returned)
{
    *returned = 0;
    return layer ? layer->getOidValue(index, oid, buf, len, returned) : 0;
}

int amb_OS_getInterfaceLinkSpeed(uint32_t index, uint32_t *kbps)
{
    return layer ? layer->getInterfaceLinkSpeed(index, kbps) : 0;
}

int amb_OS_getInterfaceWlanStats(uint32_t index)
{
    if (!layer) {
        amb_OS_log_error("%s: Interface stats class not initialized\n", "amb_OS_getInterfaceWlanStats");
        return 0;
    }
    return layer->getWlanIfL2Info(index);
}
