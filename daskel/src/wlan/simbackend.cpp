/*
 * Answers WLAN client calls and driver OID queries from the simulated world behind amb_sim().
 * Calls that name a radio go through radio() and read the adapter's fields in place; connect hands
 * over to startConnect instead of changing the adapter here. queryOid picks the source of a value
 * in a fixed order, has the helpers build it as bytes, and copies it out through ndis_copy_value.
 */
#include "simbackend.h"

#include "../netadapters.h"
#include "bss_grouping.h"
#include "ndis.h"
#include "ndis_values.h"
#include "simsource.h"

#include <algorithm>

namespace {

constexpr uint32_t kRadioLinkKbps = 54000;
constexpr uint32_t kWiredLinkKbps = 1000000;

void put_u32(std::vector<uint8_t> &v, uint32_t x)
{
    v.resize(4);
    ndis_put32(v.data(), x);
}

bool has_phy(const SimAdapter &a, WlanPhy p)
{
    return std::find(a.phys.begin(), a.phys.end(), p) != a.phys.end();
}

// An n radio (Ht) counts as g, so only b without g, n or a gives DS. An empty PHY list matches
// neither test and ends at OFDM24.
uint32_t network_type(const SimAdapter &a)
{
    bool b = has_phy(a, WlanPhy::HrDsss) || has_phy(a, WlanPhy::Dsss);
    bool g = has_phy(a, WlanPhy::Erp) || has_phy(a, WlanPhy::Ht);
    if (b && !g && !has_phy(a, WlanPhy::Ofdm))
        return NDIS_NET_DS;
    if (has_phy(a, WlanPhy::Ofdm) && !b && !g)
        return NDIS_NET_OFDM5;
    return NDIS_NET_OFDM24;
}

// Builds one record at the ndis_bss offsets. The caller must keep to 32 SSID bytes and 16 rates,
// as parse_bss does: a longer SSID would run into PRIVACY, and more rates into IE_LENGTH. Bytes
// not written here stay zero from the vector's construction.
std::vector<uint8_t> bss_record(const SimBss &b)
{
    using namespace ndis_bss;
    uint32_t ie_length = FIXED_IES + 2 + uint32_t(b.ssid.size());
    // The record is padded to a multiple of 4 so that the next one starts aligned, while IE_LENGTH
    // keeps the unpadded size. A 5-byte SSID gives ie_length 12 + 2 + 5 = 19, and 116 + 19 = 135
    // is rounded up to 136.
    uint32_t length = (IES + ie_length + 3) & ~3u;
    std::vector<uint8_t> r(length, 0);
    ndis_put32(&r[LENGTH], length);
    std::copy(b.bssid.begin(), b.bssid.end(), &r[MAC]);
    ndis_put32(&r[SSID], uint32_t(b.ssid.size()));
    std::copy(b.ssid.begin(), b.ssid.end(), &r[SSID + 4]);
    ndis_put32(&r[PRIVACY], b.requiresPrivacy() ? 1 : 0);
    // The cast keeps the two's complement bits, so -60 dBm is stored as 0xFFFFFFC4 and reads back
    // as signed.
    ndis_put32(&r[RSSI], uint32_t(b.rssi));
    ndis_put32(&r[NETWORK_TYPE], b.frequency_khz > 5000000 ? NDIS_NET_OFDM5 : NDIS_NET_OFDM24);
    ndis_put32(&r[CONFIG_LENGTH], 32);
    ndis_put32(&r[BEACON_PERIOD], 100);
    ndis_put32(&r[DS_CONFIG_KHZ], b.frequency_khz);
    ndis_put32(&r[INFRASTRUCTURE], ndis_infrastructure_mode(b.type));
    std::copy(b.rates.begin(), b.rates.end(), &r[RATES]);
    ndis_put32(&r[IE_LENGTH], ie_length);
    r[IES + 8] = 100;  // beacon interval
    // Fields inside the 802.11 elements are little-endian whatever the machine, hence single bytes
    // here instead of ndis_put32.
    r[CAPABILITY] = uint8_t(b.capability);
    r[CAPABILITY + 1] = uint8_t(b.capability >> 8);
    r[IES + FIXED_IES] = 0;  // SSID element
    r[IES + FIXED_IES + 1] = uint8_t(b.ssid.size());
    std::copy(b.ssid.begin(), b.ssid.end(), &r[IES + FIXED_IES + 2]);
    return r;
}

uint32_t radio_link_kbps(const SimAdapter &a)
{
    return a.link_speed_kbps ? *a.link_speed_kbps : (a.wireless ? kRadioLinkKbps : kWiredLinkKbps);
}

}  // namespace

// The leading 4-byte word counts towards limit, and the first record that does not fit ends the
// list, even if a later one is shorter. With two 136-byte records and limit 200, the first makes
// 140 bytes and the second would make 276, so one is kept.
std::vector<uint8_t> sim_bssid_list(const std::vector<SimBss> &bsses, uint32_t limit)
{
    std::vector<uint8_t> list(4, 0);
    ndis_put32(list.data(), uint32_t(bsses.size()));
    for (const SimBss &b : bsses) {
        std::vector<uint8_t> r = bss_record(b);
        if (list.size() + r.size() > limit)
            break;
        list.insert(list.end(), r.begin(), r.end());
    }
    return list;
}

// Only the BSSID list looks at limit; the size of other values is left to ndis_copy_value. BSSID,
// SSID and RSSI need an association and give false without one, which queryOid reports as not
// supported.
bool sim_radio_oid(const SimAdapter &a, uint32_t oid, uint32_t limit, std::vector<uint8_t> &value)
{
    value.clear();
    switch (oid) {
    case OID_GEN_SUPPORTED_LIST:
        value = ndis_supported_list(true);
        return true;
    case OID_GEN_LINK_SPEED:
        // From kbit/s to the OID's units of 100 bit/s: 54000 becomes 540000.
        put_u32(value, radio_link_kbps(a) * 10);
        return true;
    case OID_802_11_BSSID:
        if (!a.associated())
            return false;
        value.assign(a.bssid.begin(), a.bssid.end());
        return true;
    case OID_802_11_SSID:
        if (!a.associated())
            return false;
        // The value has its full 36 bytes whatever the SSID's length; the reader takes the length
        // from the first word and the rest is zero padding.
        value.assign(NDIS_SSID_SIZE, 0);
        ndis_put32(value.data(), uint32_t(a.ssid.size()));
        std::copy(a.ssid.begin(), a.ssid.end(), value.begin() + 4);
        return true;
    case OID_802_11_AUTHENTICATION_MODE:
        put_u32(value, ndis_auth_mode(a.auth));
        return true;
    case OID_802_11_ENCRYPTION_STATUS:
        put_u32(value, ndis_encryption_status(a.cipher));
        return true;
    case OID_802_11_NETWORK_TYPE_IN_USE:
        put_u32(value, network_type(a));
        return true;
    case OID_802_11_RSSI:
        if (!a.associated())
            return false;
        put_u32(value, uint32_t(a.rssi));
        return true;
    case OID_802_11_BSSID_LIST:
        value = sim_bssid_list(a.bss, limit);
        return true;
    default:
        return false;
    }
}

// Tests enabled() before touching the world. The calls that use this turn nullptr into
// WLAN_ERR_NOT_FOUND, so with the simulation off they report that and not the invalid handle of
// openClient. The pointer leads into the world's own adapter list, so it must not be kept across
// changes to that list.
SimAdapter *SimWlanBackend::radio(const std::string &name)
{
    if (!amb_sim().enabled())
        return nullptr;
    SimAdapter *a = amb_sim().world().adapter(name);
    return a && a->wireless ? a : nullptr;
}

int SimWlanBackend::openClient()
{
    return amb_sim().enabled() ? WLAN_OK : WLAN_ERR_INVALID_HANDLE;
}

int SimWlanBackend::enumInterfaces(std::vector<std::string> &names)
{
    names.clear();
    if (!amb_sim().enabled())
        return WLAN_ERR_INVALID_HANDLE;
    for (const SimAdapter &a : amb_sim().world().adapters)
        if (a.wireless)
            names.push_back(a.name);
    return WLAN_OK;
}

int SimWlanBackend::queryState(const std::string &name, WlanIfState &state)
{
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    // There is no default, so a compiler can warn when a SimState is added. Fail is no client
    // state: it makes the call itself fail and leaves state unwritten.
    switch (a->radioState()) {
    case SimState::NotReady: state = WlanIfState::NotReady; break;
    case SimState::Connected: state = WlanIfState::Connected; break;
    case SimState::AdHoc: state = WlanIfState::AdHoc; break;
    case SimState::Disconnecting: state = WlanIfState::Disconnecting; break;
    case SimState::Disconnected: state = WlanIfState::Disconnected; break;
    case SimState::Associating: state = WlanIfState::Associating; break;
    case SimState::Discovering: state = WlanIfState::Discovering; break;
    case SimState::Authenticating: state = WlanIfState::Authenticating; break;
    case SimState::Fail: return WLAN_ERR_GEN_FAILURE;
    }
    return WLAN_OK;
}

int SimWlanBackend::queryConnection(const std::string &name, WlanConnection &connection)
{
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    if (!a->associated())
        return WLAN_ERR_INVALID_STATE;
    connection.ssid = a->ssid;
    connection.bssid = a->bssid;
    connection.auth = a->auth;
    connection.cipher = a->cipher;
    return WLAN_OK;
}

int SimWlanBackend::queryRssi(const std::string &name, int32_t &rssi)
{
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    if (!a->associated())
        return WLAN_ERR_INVALID_STATE;
    rssi = a->rssi;
    return WLAN_OK;
}

int SimWlanBackend::queryPhyCapability(const std::string &name, std::vector<WlanPhy> &phys)
{
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    phys = a->phys;
    return WLAN_OK;
}

// Checks the name only. bssList reads the described BSSs directly, so its answer does not depend
// on a scan before it.
int SimWlanBackend::scan(const std::string &name)
{
    return radio(name) ? WLAN_OK : WLAN_ERR_NOT_FOUND;
}

int SimWlanBackend::bssList(const std::string &name, std::vector<WlanBssEntry> &entries)
{
    entries.clear();
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    for (const SimBss &b : a->bss)
        entries.push_back(wlan_bss_entry(b.ssid, b.bssid, b.type, b.rssi, b.frequency_khz, b.capability, b.rates));
    return WLAN_OK;
}

int SimWlanBackend::availableNetworks(const std::string &name, std::vector<WlanAvailableNetwork> &networks)
{
    networks.clear();
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    // Every network has a profile of its SSID's name; a hidden one (empty SSID) has none.
    networks = wlan_group_networks(
        a->bss, [](const SimBss &b) { return b.requiresPrivacy(); }, [](const std::string &ssid) { return ssid; });
    return WLAN_OK;
}

int SimWlanBackend::connect(const std::string &name, const std::string &profile, const std::string &ssid,
                            const std::vector<Bssid> &bssids)
{
    SimAdapter *a = radio(name);
    if (!a)
        return WLAN_ERR_NOT_FOUND;
    // Profiles carry their SSID's name, so a profile exists exactly when some BSS of this radio
    // has that SSID. The empty test comes first because a hidden BSS has an empty SSID and would
    // otherwise match an empty profile name.
    bool known = !profile.empty() && std::any_of(a->bss.begin(), a->bss.end(),
                                                 [&](const SimBss &b) { return b.ssid == profile; });
    if (!known)
        return WLAN_ERR_NOT_FOUND;
    return amb_sim().startConnect(name, ssid, bssids);
}

// Searches the list from amb_list_adapters without asking whether an adapter is wireless; a failed
// listing counts as no device.
bool SimWlanBackend::openDevice(const std::string &name)
{
    std::vector<NetAdapter> adapters;
    if (!amb_list_adapters(adapters))
        return false;
    return std::any_of(adapters.begin(), adapters.end(), [&](const NetAdapter &n) { return n.name == name; });
}

int SimWlanBackend::queryOid(const std::string &name, uint32_t oid, uint8_t *buf, uint32_t len, uint32_t &returned)
{
    returned = 0;
    std::vector<uint8_t> value;
    // Looked up directly and not through radio(), because wired adapters can have oid lines and a
    // link speed too.
    const SimAdapter *described = amb_sim().enabled() ? amb_sim().world().adapter(name) : nullptr;
    uint32_t mbps = 0;
    // The order of the branches is the precedence. An oid line beats everything, even for a radio;
    // a described radio is then answered by sim_radio_oid alone and never reaches the system's
    // link speed. The branches after that serve wired or undescribed adapters.
    if (const SimOid *set = described ? described->oid(oid) : nullptr) {
        if (set->fail)
            return WLAN_ERR_GEN_FAILURE;
        value = set->value;
    } else if (described && described->wireless) {
        if (!sim_radio_oid(*described, oid, len, value))
            return WLAN_ERR_NOT_SUPPORTED;
    } else if (oid == OID_GEN_SUPPORTED_LIST) {
        value = ndis_supported_list(false);
    } else if (oid == OID_GEN_LINK_SPEED && described && described->link_speed_kbps) {
        put_u32(value, *described->link_speed_kbps * 10);
    } else if (oid == OID_GEN_LINK_SPEED && amb_sys_link_speed(name, mbps)) {
        // From Mbit/s to units of 100 bit/s: 1000 becomes 10000000.
        put_u32(value, mbps * 10000);
    } else if (oid == OID_GEN_LINK_SPEED && described) {
        // Reached only by a described wired adapter with neither a link-speed of its own nor a
        // system speed, so the wired default applies.
        put_u32(value, radio_link_kbps(*described) * 10);
    } else {
        return WLAN_ERR_NOT_SUPPORTED;
    }
    return ndis_copy_value(value, buf, len, returned);
}

int SimWlanBackend::triggerScan(const std::string &description, std::string &error)
{
    // The description must match exactly. sim_parse gives an adapter without one its name as
    // description, so the name works there.
    if (amb_sim().enabled())
        for (const SimAdapter &a : amb_sim().world().adapters)
            if (a.wireless && a.description == description)
                return WLAN_OK;
    error = "no WLAN adapter is described as \"" + description + "\"";
    return WLAN_ERR_NOT_FOUND;
}
