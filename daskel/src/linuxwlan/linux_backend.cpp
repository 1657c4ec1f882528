/*
 * Answers WLAN queries on Linux from two sources: nl80211 for interfaces, scans, stations and
 * radio capabilities, and NetworkManager for device states, saved connections and connects. Kernel
 * queries about one interface go through wirelessInterface, which looks the name up afresh;
 * scanResults, associatedBss and station build on it in turn. Operations that use NetworkManager
 * call startOperation and then nmAvailable before anything else. When an answer fails to come,
 * nmResult starts a quiet period in which nmAvailable says no at once. The told_ flags limit
 * certain log messages to one per backend object.
 */
#include "linux_backend.h"

#include "../netadapters.h"
#include "../platform.h"
#include "../wlan/bss_grouping.h"
#include "../wlan/ndis.h"
#include "../wlan/ndis_values.h"
#include "../wlan/simbackend.h"
#include "../wlan/simfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <linux/nl80211.h>
#include <net/if.h>

namespace {

constexpr uint64_t NM_QUIET_MS = 30000;

// A steady clock is used so that setting the system time neither stretches nor cuts short the
// quiet period.
uint64_t now_ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Expects 0 or a negative errno. Values without a case become WLAN_ERR_GEN_FAILURE; -EBUSY is one
// of them, which is why scan handles it before coming here.
int wlan_error(int err)
{
    switch (err) {
    case 0: return WLAN_OK;
    case -EPERM:
    case -EACCES: return WLAN_ERR_ACCESS_DENIED;
    case -ENODEV:
    case -ENOENT:
    case -ENXIO: return WLAN_ERR_NOT_FOUND;
    case -EOPNOTSUPP: return WLAN_ERR_NOT_SUPPORTED;
    case -EINVAL: return WLAN_ERR_INVALID_PARAMETER;
    case -ETIMEDOUT: return WLAN_ERR_TIMEOUT;
    default: return WLAN_ERR_GEN_FAILURE;
    }
}

void put_u32(std::vector<uint8_t> &v, uint32_t x)
{
    v.resize(4);
    ndis_put32(v.data(), x);
}

bool interface_up(const std::string &name)
{
    // The file holds the interface flags as a hexadecimal number, for example 0x1003, in which
    // IFF_UP is the lowest bit. It tells that the interface is switched on, not that it has a
    // link. An interface without the file counts as down.
    FILE *f = fopen(("/sys/class/net/" + name + "/flags").c_str(), "r");
    if (!f)
        return false;
    unsigned flags = 0;
    bool read = fscanf(f, "%x", &flags) == 1;
    fclose(f);
    return read && (flags & IFF_UP);
}

std::string bssid_text(const Bssid &b)
{
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

bool same_text_ignoring_case(const std::string &a, const std::string &b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has. The casts are needed since toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toupper(static_cast<unsigned char>(x)) == toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool nm_interface_state(uint32_t s, WlanIfState &state)
{
    // False leaves state untouched and tells queryState to ask the kernel instead, as
    // NetworkManager has no view of a device it does not manage.
    if (s == NM_DEVICE_UNKNOWN || s == NM_DEVICE_UNMANAGED)
        return false;
    if (s == NM_DEVICE_UNAVAILABLE)
        state = WlanIfState::NotReady;
    else if (s == NM_DEVICE_PREPARE || s == NM_DEVICE_CONFIG)
        state = WlanIfState::Associating;
    else if (s == NM_DEVICE_NEED_AUTH)
        state = WlanIfState::Authenticating;
    else if (s >= NM_DEVICE_IP_CONFIG && s <= NM_DEVICE_ACTIVATED)
        state = WlanIfState::Connected;  // associated; addressing is the network layer's
    else if (s == NM_DEVICE_DEACTIVATING)
        state = WlanIfState::Disconnecting;
    else
        state = WlanIfState::Disconnected;  // disconnected, failed
    return true;
}

std::vector<WlanAvailableNetwork> available_networks(const std::vector<NlBss> &bsses,
                                                     const std::vector<NmProfile> &profiles)
{
    const auto secured = [](const NlBss &b) { return b.privacy(); };
    const auto profile_of = [&](const std::string &ssid) {
        // A hidden network has an empty SSID and must not be paired with a profile whose SSID is
        // empty too. If several profiles share an SSID, the first in the list gives the name.
        if (!ssid.empty())
            for (const NmProfile &p : profiles)
                if (p.ssid == ssid)
                    return p.id;
        return std::string();
    };
    return wlan_group_networks(bsses, secured, profile_of);
}

// The result points into aps, so it holds only as long as that vector lives unchanged. It is null
// when no access point has one of the requested BSSIDs.
const NmAccessPoint *nm_choose_access_point(const std::vector<NmAccessPoint> &aps, const std::vector<Bssid> &bssids)
{
    const NmAccessPoint *best = nullptr;
    for (const NmAccessPoint &ap : aps)
        for (const Bssid &b : bssids)
            if (same_text_ignoring_case(ap.bssid, bssid_text(b)) && (!best || ap.strength > best->strength))
                best = &ap;
    return best;
}

LinuxWlanBackend::LinuxWlanBackend(int nm_timeout_ms) : nm_(nm_timeout_ms) {}

// The client is generic netlink; nl80211 itself may come later, with a driver loaded later.
int LinuxWlanBackend::openClient()
{
    if (!nl_.open())
        return WLAN_ERR_INVALID_HANDLE;
    // A kernel without nl80211 is no failure, so that wired interfaces still work; the hint is
    // logged once even if the client is opened repeatedly.
    if (!nl_.hasNl80211() && !told_no_nl80211_) {
        amb_log("WLAN: the kernel has no nl80211 interface (yet): every interface is wired until a WiFi "
                "driver is loaded\n");
        told_no_nl80211_ = true;
    }
    return WLAN_OK;
}

int LinuxWlanBackend::enumInterfaces(std::vector<std::string> &names)
{
    names.clear();
    std::vector<NlInterface> list;
    int err = nl_.interfaces(list);
    if (err != 0)
        return wlan_error(err);
    for (const NlInterface &i : list)
        names.push_back(i.name);
    return WLAN_OK;
}

int LinuxWlanBackend::wirelessInterface(const std::string &name, NlInterface &out)
{
    // The index is fetched on each call and not kept, since an adapter that is unplugged and
    // plugged in again can come back with another one.
    unsigned ifindex = if_nametoindex(name.c_str());
    if (ifindex == 0)
        return WLAN_ERR_NOT_FOUND;  // unplugged, or never there
    std::vector<NlInterface> list;
    int err = nl_.interfaces(list);
    if (err != 0)
        return wlan_error(err);
    for (const NlInterface &i : list)
        if (i.ifindex == ifindex) {
            out = i;
            return WLAN_OK;
        }
    // The interface exists but is not in the nl80211 list, so it is a wired one. The code is the
    // same as for an unknown name, and oidValue takes either as "no radio".
    return WLAN_ERR_NOT_FOUND;
}

int LinuxWlanBackend::scanResults(const std::string &name, std::vector<NlBss> &out)
{
    NlInterface i;
    int err = wirelessInterface(name, i);
    return err != WLAN_OK ? err : wlan_error(nl_.scanResults(i.ifindex, out));
}

int LinuxWlanBackend::associatedBss(const std::string &name, NlBss &out)
{
    std::vector<NlBss> list;
    int err = scanResults(name, list);
    if (err != WLAN_OK)
        return err;
    // The connection is read from the scan results, where the kernel marks the BSS in use.
    // WLAN_ERR_INVALID_STATE thus means that the query worked but the interface is not associated.
    for (const NlBss &b : list)
        if (b.associated) {
            out = b;
            return WLAN_OK;
        }
    return WLAN_ERR_INVALID_STATE;
}

int LinuxWlanBackend::station(const std::string &name, NlStation &out)
{
    NlBss bss;
    int err = associatedBss(name, bss);
    if (err != WLAN_OK)
        return err;
    NlInterface i;
    std::vector<NlStation> list;
    err = wirelessInterface(name, i);
    if (err == WLAN_OK)
        err = wlan_error(nl_.stations(i.ifindex, list));
    if (err != WLAN_OK)
        return err;
    // The list can hold several stations, as in an ad hoc network, so the one belonging to the
    // associated BSS is picked. It points into the local list and is copied out before that goes
    // away.
    const NlStation *ap = nl_station_of(list, bss);
    if (!ap)
        return WLAN_ERR_INVALID_STATE;
    out = *ap;
    return WLAN_OK;
}

bool LinuxWlanBackend::nmAvailable()
{
    // During the quiet period no call is made, so callers do not wait again for a service that has
    // just failed to answer.
    if (now_ms() < nm_quiet_until_ms_)
        return false;
    NmResult r = nm_.available();
    nmResult(r);
    if (r == NmResult::Ok)
        return true;
    // A missing answer is left out here because nmResult has logged it just before.
    if (!told_no_nm_ && r != NmResult::NoAnswer) {
        amb_log("WLAN: NetworkManager cannot be reached (%s): WiFi connects fail, states come from the kernel\n",
                nm_.lastError().c_str());
        told_no_nm_ = true;
    }
    return false;
}

void LinuxWlanBackend::nmResult(NmResult result)
{
    // Refusals and "not found" are answers too, so they do not start the quiet period.
    if (result != NmResult::NoAnswer)
        return;
    amb_log("WLAN: NetworkManager did not answer (%s); it is left alone for %u s\n", nm_.lastError().c_str(),
            unsigned(NM_QUIET_MS / 1000));
    // A missing answer at 100000 ms keeps nmAvailable at false until 130000 ms.
    nm_quiet_until_ms_ = now_ms() + NM_QUIET_MS;
}

// NetworkManager's view where it manages the device, else the kernel's.
int LinuxWlanBackend::queryState(const std::string &name, WlanIfState &state)
{
    nm_.startOperation();
    std::string device;
    uint32_t nm_state = 0;
    if (nmAvailable()) {
        NmResult r = nm_.device(name, device);
        // The state is asked for only when the device was found, so r carries the first failure to
        // the checks below.
        if (r == NmResult::Ok)
            r = nm_.deviceState(device, nm_state);
        nmResult(r);
        if (r == NmResult::Ok && nm_interface_state(nm_state, state))
            return WLAN_OK;
    }
    NlInterface i;
    int err = wirelessInterface(name, i);
    if (err != WLAN_OK)
        return err;
    NlBss bss;
    // The flag is tested before the association, so an interface that is switched off is NotReady
    // without a look at the scan results. After that, a failure to read the association counts as
    // Disconnected.
    if (!interface_up(name))
        state = WlanIfState::NotReady;
    else if (associatedBss(name, bss) == WLAN_OK)
        state = bss.type() == WlanBssType::Independent ? WlanIfState::AdHoc : WlanIfState::Connected;
    else
        state = WlanIfState::Disconnected;
    return WLAN_OK;
}

int LinuxWlanBackend::queryConnection(const std::string &name, WlanConnection &connection)
{
    NlBss bss;
    int err = associatedBss(name, bss);
    if (err != WLAN_OK)
        return err;
    // Written only after success: on an error the caller's connection keeps what it held, which
    // oidValue relies on.
    connection.ssid = bss.ssid;
    connection.bssid = bss.bssid;
    connection.auth = bss.auth;
    connection.cipher = bss.cipher;
    return WLAN_OK;
}

int LinuxWlanBackend::queryRssi(const std::string &name, int32_t &rssi)
{
    NlStation s;
    int err = station(name, s);
    if (err != WLAN_OK)
        return err;
    // Without this check a station that reports no signal would pass for one with a real reading.
    if (!s.has_signal)
        return WLAN_ERR_NOT_SUPPORTED;
    rssi = s.signal_dbm;
    return WLAN_OK;
}

int LinuxWlanBackend::queryPhyCapability(const std::string &name, std::vector<WlanPhy> &phys)
{
    NlInterface i;
    int err = wirelessInterface(name, i);
    if (err != WLAN_OK)
        return err;
    NlWiphy w;
    // PHY capabilities belong to the radio and not to the interface, so the interface's wiphy
    // number leads to them.
    err = wlan_error(nl_.wiphy(i.wiphy, w));
    if (err == WLAN_OK)
        phys = w.phys();
    return err;
}

int LinuxWlanBackend::scan(const std::string &name)
{
    NlInterface i;
    int err = wirelessInterface(name, i);
    if (err != WLAN_OK)
        return err;
    int r = nl_.triggerScan(i.ifindex);
    if (r == -EBUSY)
        return WLAN_OK;  // a scan is running already; its results will do
    // The flag is shared by all interfaces, so a refusal on a second one is not logged, but the
    // error is still returned.
    if ((r == -EPERM || r == -EACCES) && !told_scan_denied_) {
        amb_log("WLAN: the kernel refused a scan of %s: scanning needs CAP_NET_ADMIN "
                "(run daskel as root, or: setcap cap_net_admin+ep daskel)\n", name.c_str());
        told_scan_denied_ = true;
    }
    return wlan_error(r);
}

int LinuxWlanBackend::bssList(const std::string &name, std::vector<WlanBssEntry> &entries)
{
    entries.clear();
    std::vector<NlBss> list;
    int err = scanResults(name, list);
    if (err != WLAN_OK)
        return err;
    for (const NlBss &b : list)
        entries.push_back(
            wlan_bss_entry(b.ssid, b.bssid, b.type(), b.signal_dbm, b.frequency_mhz * 1000, b.capability, b.rates));
    return WLAN_OK;
}

int LinuxWlanBackend::availableNetworks(const std::string &name, std::vector<WlanAvailableNetwork> &networks)
{
    networks.clear();
    std::vector<NlBss> list;
    int err = scanResults(name, list);
    if (err != WLAN_OK)
        return err;
    std::vector<NmProfile> profiles;
    nm_.startOperation();
    // Profiles are an extra here: without NetworkManager the networks are still listed, only with
    // no profile name.
    if (nmAvailable())
        nmResult(nm_.wifiProfiles(profiles));  // the profiles that came in time are shown
    networks = available_networks(list, profiles);
    return WLAN_OK;
}

int LinuxWlanBackend::connect(const std::string &name, const std::string &profile, const std::string &ssid,
                              const std::vector<Bssid> &bssids)
{
    nm_.startOperation();
    if (!nmAvailable())
        return WLAN_ERR_INVALID_HANDLE;
    std::string device;
    NmResult r = nm_.device(name, device);
    if (r != NmResult::Ok)
        return nmRefused("find the device of", name, r);
    std::vector<NmProfile> profiles;
    r = nm_.wifiProfiles(profiles);  // late answers aside, what came is looked at
    // The profile name must be given and match exactly. The SSID is compared only when the request
    // has one, so an empty SSID selects by name alone.
    auto saved = std::find_if(profiles.begin(), profiles.end(), [&](const NmProfile &p) {
        return !profile.empty() && p.id == profile && (ssid.empty() || p.ssid == ssid);
    });
    // A failed listing matters only when the wanted profile is not among those received. This way
    // "not found" is reported only after a complete list.
    if (saved == profiles.end()) {
        if (r != NmResult::Ok)
            return nmRefused("list the saved connections for", name, r);
        amb_OS_log_error("WLAN: no saved WiFi connection \"%s\" for SSID \"%s\"\n", profile.c_str(), ssid.c_str());
        return WLAN_ERR_NOT_FOUND;
    }
    // Without BSSIDs the saved connection is activated on the device with no access point named.
    if (bssids.empty())
        return nmRefused(("activate \"" + profile + "\" on").c_str(), name, nm_.activate(saved->path, device));
    std::vector<NmAccessPoint> aps;
    r = nm_.accessPoints(device, aps);
    const NmAccessPoint *ap = nm_choose_access_point(aps, bssids);
    // As with the profiles, a failed listing is an error only if no requested access point was
    // among those received.
    if (!ap) {
        if (r != NmResult::Ok)
            return nmRefused("list the access points of", name, r);
        amb_OS_log_error("WLAN: none of the %u requested BSSIDs is seen by %s\n", unsigned(bssids.size()),
                         name.c_str());
        return WLAN_ERR_NOT_FOUND;
    }
    return nmRefused(("activate \"" + profile + "\" held to " + ap->bssid + " on").c_str(), name,
                     nm_.activateHeld(*saved, device, *ap));
}

int LinuxWlanBackend::nmRefused(const char *what, const std::string &name, NmResult r)
{
    // Success is accepted as well, so callers can pass the result of an activation straight
    // through.
    if (r == NmResult::Ok)
        return WLAN_OK;
    // Has to see the result before the returns below, because a missing answer starts the quiet
    // period here.
    nmResult(r);
    if (r == NmResult::NoAnswer) {
        amb_OS_log_error("WLAN: NetworkManager did not answer in time to %s %s (%s)\n", what, name.c_str(),
                         nm_.lastError().c_str());
        return WLAN_ERR_TIMEOUT;
    }
    // A denial is logged the first time only, while other refusals are logged each time.
    if (r == NmResult::Denied && !told_connect_denied_) {
        amb_log("WLAN: NetworkManager refused to %s %s (%s): the agent's user may not change the network\n", what,
                name.c_str(), nm_.lastError().c_str());
        told_connect_denied_ = true;
    } else if (r != NmResult::Denied) {
        amb_OS_log_error("WLAN: NetworkManager refused to %s %s: %s\n", what, name.c_str(), nm_.lastError().c_str());
    }
    switch (r) {
    case NmResult::Denied: return WLAN_ERR_ACCESS_DENIED;
    case NmResult::NotFound: return WLAN_ERR_NOT_FOUND;
    case NmResult::NoBus: return WLAN_ERR_INVALID_HANDLE;
    default: return WLAN_ERR_GEN_FAILURE;
    }
}

bool LinuxWlanBackend::openDevice(const std::string &name)
{
    // Nothing is opened or held; the device counts as openable when the system knows an interface
    // of that name.
    return if_nametoindex(name.c_str()) != 0;
}

int LinuxWlanBackend::oidValue(const std::string &name, uint32_t oid, uint32_t limit, std::vector<uint8_t> &value)
{
    NlInterface i;
    // The client has to be open before it is asked. A successful lookup also fills i, whose
    // frequency is used further down.
    bool radio = nl_.isOpen() && wirelessInterface(name, i) == WLAN_OK;
    uint32_t mbps = 0;
    if (oid == OID_GEN_SUPPORTED_LIST) {
        value = ndis_supported_list(radio);
        return WLAN_OK;
    }
    if (!radio) {
        if (oid == OID_GEN_LINK_SPEED && amb_sys_link_speed(name, mbps)) {
            // The unit is 100 bit/s, so 100 Mbit/s becomes 1000000.
            put_u32(value, mbps * 10000);
            return WLAN_OK;
        }
        return WLAN_ERR_NOT_SUPPORTED;
    }
    WlanConnection c;
    // A failure does not end the query here: c then keeps its initial values. The BSSID and SSID
    // cases return this error, while the authentication and encryption cases report the values of
    // the unassociated state as a success.
    int associated = queryConnection(name, c);
    NlStation s;
    int err = WLAN_OK;
    switch (oid) {
    case OID_GEN_LINK_SPEED:  // the station's transmit rate, in units of 100 bit/s
        if ((err = station(name, s)) == WLAN_OK && s.tx_bitrate_100kbps == 0)
            err = WLAN_ERR_NOT_SUPPORTED;
        // The rate counts steps of 100 kbit/s, each worth 1000 units: 866.7 Mbit/s is 8667 and
        // becomes 8667000. The value is set on an error too, but queryOid drops it then.
        put_u32(value, s.tx_bitrate_100kbps * 1000);
        return err;
    case OID_802_11_BSSID:
        value.assign(c.bssid.begin(), c.bssid.end());
        return associated;
    case OID_802_11_SSID:
        // The value starts with a 4-byte length, followed by the SSID in a zero-padded field. For
        // "cafe" the length is 4 and the text takes bytes 4 to 7; more than 32 bytes are cut off.
        value.assign(NDIS_SSID_SIZE, 0);
        ndis_put32(value.data(), uint32_t(std::min<size_t>(c.ssid.size(), 32)));
        std::copy_n(c.ssid.begin(), std::min<size_t>(c.ssid.size(), 32), value.begin() + 4);
        return associated;
    case OID_802_11_AUTHENTICATION_MODE:
        put_u32(value, ndis_auth_mode(c.auth));
        return WLAN_OK;
    case OID_802_11_ENCRYPTION_STATUS:
        put_u32(value, ndis_encryption_status(c.cipher));
        return WLAN_OK;
    case OID_802_11_NETWORK_TYPE_IN_USE:
        // The band follows from the interface's current frequency: 5180 MHz gives NDIS_NET_OFDM5,
        // 2437 MHz gives NDIS_NET_OFDM24.
        put_u32(value, i.frequency_mhz > 5000 ? NDIS_NET_OFDM5 : NDIS_NET_OFDM24);
        return WLAN_OK;
    case OID_802_11_RSSI:
        err = queryRssi(name, s.signal_dbm);
        // The cast keeps the bit pattern of the negative dBm value: -60 is stored as 0xFFFFFFC4
        // and reads as -60 again when taken as signed.
        put_u32(value, uint32_t(s.signal_dbm));
        return err;
    case OID_802_11_BSSID_LIST: {
        std::vector<NlBss> list;
        if ((err = scanResults(name, list)) != WLAN_OK)
            return err;
        // The scan results are rewritten as SimBss records because sim_bssid_list, which builds
        // the value, takes that type. The limit passed along is the length of the caller's buffer.
        std::vector<SimBss> records;
        for (const NlBss &n : list) {
            SimBss b;
            b.ssid = n.ssid;
            b.bssid = n.bssid;
            b.rssi = n.signal_dbm;
            b.frequency_khz = n.frequency_mhz * 1000;
            b.rates = n.rates;
            b.capability = n.capability;
            b.privacy = n.privacy();
            b.type = n.type();
            records.push_back(b);
        }
        value = sim_bssid_list(records, limit);
        return WLAN_OK;
    }
    default:
        return WLAN_ERR_NOT_SUPPORTED;  // no Linux equivalent
    }
}

int LinuxWlanBackend::queryOid(const std::string &name, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t &returned)
{
    // Set first, so that a failed query reports no bytes.
    returned = 0;
    std::vector<uint8_t> value;
    int err = oidValue(name, oid, len, value);
    if (err != WLAN_OK)
        return err;
    return ndis_copy_value(value, buf, len, returned);
}

int LinuxWlanBackend::triggerScan(const std::string &description, std::string &error)
{
    // Real adapters are described by their names.
    int err = scan(description);
    // The text is written only on a failure; after a success the caller's string is as it was.
    if (err != WLAN_OK)
        error = "scan of \"" + description + "\" failed with error " + std::to_string(err);
    return err;
}
