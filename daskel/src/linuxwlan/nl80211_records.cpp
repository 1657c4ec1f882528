/*
 * Turns the kernel's nl80211 messages into plain records and reads the security, rates and SSID
 * out of raw 802.11 elements. A message parser resets its record, splits the message into an
 * attribute table, opens the nested tables it needs and copies values through length-checked
 * getters. BSS entries go one step further: their element bytes pass through nl_parse_ies, which
 * hands RSN and WPA bodies to read_security. No state is kept between calls, so merging the parts
 * of a split radio dump is left to the caller.
 */
#include "nl80211_records.h"

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <algorithm>
#include <cstring>

namespace {

// Element identifiers from 802.11. IE_VENDOR is shared by all vendors, so a match on it means
// nothing until the OUI and type in the body are checked too.
constexpr uint8_t IE_SSID = 0;
constexpr uint8_t IE_RATES = 1;
constexpr uint8_t IE_RSN = 48;
constexpr uint8_t IE_EXT_RATES = 50;
constexpr uint8_t IE_VENDOR = 221;
constexpr size_t MAX_RATES = 16;
constexpr uint16_t CAP_IBSS = 0x0002;

// The message's top-level attributes by type; false when the message is not generic netlink.
template <size_t N>
bool top_attributes(nl_msg *msg, nlattr *(&tb)[N])
{
    nlmsghdr *h = nlmsg_hdr(msg);
    if (!genlmsg_valid_hdr(h, 0))
        return false;
    // N is deduced from the caller's array, so the highest type accepted is N - 1. A newer
    // kernel's attribute above that is skipped instead of being written past the table.
    return nla_parse(tb, int(N - 1), genlmsg_attrdata(static_cast<genlmsghdr *>(nlmsg_data(h)), 0),
                     genlmsg_attrlen(static_cast<genlmsghdr *>(nlmsg_data(h)), 0), nullptr) == 0;
}

template <size_t N>
bool nested(nlattr *attr, nlattr *(&tb)[N])
{
    // Cleared before the test, so that after a missing attribute the caller's lookups find null
    // and not stack garbage.
    std::fill(std::begin(tb), std::end(tb), nullptr);
    return attr && nla_parse_nested(tb, int(N - 1), attr, nullptr) == 0;
}

// The getters leave v untouched when they return false. Callers can therefore pass a record field
// directly and ignore the result where the default will do.
bool get_u8(const nlattr *a, uint8_t &v)
{
    if (!a || nla_len(a) < 1)
        return false;
    v = nla_get_u8(const_cast<nlattr *>(a));
    return true;
}

bool get_u16(const nlattr *a, uint16_t &v)
{
    if (!a || nla_len(a) < 2)
        return false;
    v = nla_get_u16(const_cast<nlattr *>(a));
    return true;
}

bool get_u32(const nlattr *a, uint32_t &v)
{
    if (!a || nla_len(a) < 4)
        return false;
    v = nla_get_u32(const_cast<nlattr *>(a));
    return true;
}

bool get_mac(const nlattr *a, Bssid &mac)
{
    if (!a || nla_len(a) < 6)
        return false;
    memcpy(mac.data(), nla_data(a), 6);
    return true;
}

// Only ever sets flags, so calls for several bands of one radio add up in the same record.
void read_band(nlattr *band, bool is_2ghz, NlWiphy &w)
{
    nlattr *tb[NL80211_BAND_ATTR_MAX + 1];
    if (!nested(band, tb))
        return;
    w.ht = w.ht || tb[NL80211_BAND_ATTR_HT_CAPA];
    w.vht = w.vht || tb[NL80211_BAND_ATTR_VHT_CAPA];
    if (tb[NL80211_BAND_ATTR_IFTYPE_DATA]) {
        nlattr *data;
        int rem;
        // HE capabilities are listed per group of interface types, unlike HT and VHT, which belong
        // to the band. One entry with HE PHY data is enough.
        nla_for_each_nested(data, tb[NL80211_BAND_ATTR_IFTYPE_DATA], rem) {
            nlattr *it[NL80211_BAND_IFTYPE_ATTR_MAX + 1];
            if (nested(data, it) && it[NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY])
                w.he = true;
        }
    }
    // Outside 2.4 GHz the presence of the band alone decides, and its rate list is not read.
    if (!is_2ghz) {
        w.ofdm = true;
        return;
    }
    if (!tb[NL80211_BAND_ATTR_RATES])
        return;
    nlattr *rate;
    int rem;
    nla_for_each_nested(rate, tb[NL80211_BAND_ATTR_RATES], rem) {
        nlattr *rt[NL80211_BITRATE_ATTR_MAX + 1];
        uint32_t r = 0;
        if (!nested(rate, rt) || !get_u32(rt[NL80211_BITRATE_ATTR_RATE], r))
            continue;
        // Rates come in units of 100 kbit/s: 55 is 5.5 Mbit/s and sets dsss, while 60 is 6 Mbit/s
        // and sets erp.
        if (r == 10 || r == 20 || r == 55 || r == 110)
            w.dsss = true;
        else
            w.erp = true;
    }
}

// Takes the last byte of a suite selector; the caller must have matched the OUI first, since the
// same number under another OUI is a different suite.
WlanCipher suite_cipher(uint8_t type)
{
    switch (type) {
    case 1: return WlanCipher::Wep40;
    case 2: return WlanCipher::Tkip;
    case 4: return WlanCipher::Ccmp;
    case 5: return WlanCipher::Wep104;
    case 8:   // GCMP-128
    case 9:   // GCMP-256
    case 10:  // CCMP-256
        return WlanCipher::Ccmp;
    default: return WlanCipher::None;
    }
}

// The order matters: read_security keeps the highest value with std::max, so a method that should
// win must stand later in the list.
enum class Akm { Other, Open, Personal, Enterprise };

Akm rsn_akm(uint8_t type)
{
    switch (type) {
    case 1: case 3: case 5: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 22: case 23:
        return Akm::Enterprise;  // 802.1X in its SHA-1, SHA-256, SHA-384, Suite B, FT and FILS forms
    case 2: case 4: case 6: case 8: case 9: case 19: case 20: case 24: case 25:
        return Akm::Personal;  // PSK and SAE in their hash, FT and extended-key forms
    case 18: return Akm::Open;  // OWE: encrypted, with no credential
    default: return Akm::Other;
    }
}

// The WPA element has its own numbering under its own OUI, where only these two methods are
// recognised.
Akm wpa_akm(uint8_t type)
{
    return type == 1 ? Akm::Enterprise : type == 2 ? Akm::Personal : Akm::Other;
}

// The RSN element's body, or the WPA vendor element's body after its OUI and type: version,
// group suite, pairwise suites, key management suites. The strongest pairwise cipher wins,
// and 802.1X wins over a personal method offered beside it.
void read_security(const uint8_t *p, size_t n, const uint8_t oui[3], bool rsn, NlBss &out)
{
    // Offset of the pairwise count: 2 bytes of version and 4 of group suite make 6, which puts the
    // group suite's type at p[5].
    size_t at = 2 + 4;  // version, group suite
    WlanCipher best = WlanCipher::None;
    if (n >= at && memcmp(p + 2, oui, 3) == 0)
        best = suite_cipher(p[5]);  // the group cipher, unless a pairwise one is listed
    // Stored already here, so that an element ending after the group suite still reports a cipher.
    out.cipher = best;
    if (n < at + 2)
        return;
    size_t count = p[at] | (p[at + 1] << 8);
    at += 2;
    WlanCipher pairwise = WlanCipher::None;
    // The count comes from the air, so n bounds the loop as well. With n = 20 and at = 8, at most
    // three suites are read even if the count says 200.
    for (size_t i = 0; i < count && at + 4 * i + 4 <= n; ++i) {
        const uint8_t *suite = p + at + 4 * i;
        WlanCipher c = memcmp(suite, oui, 3) == 0 ? suite_cipher(suite[3]) : WlanCipher::None;
        // CCMP replaces anything, TKIP replaces anything but CCMP, and other ciphers only fill an
        // empty place. TKIP followed by CCMP gives CCMP, and so does the reverse order.
        if (c == WlanCipher::Ccmp || (c == WlanCipher::Tkip && pairwise != WlanCipher::Ccmp) ||
            pairwise == WlanCipher::None)
            pairwise = c;
    }
    // With no recognised pairwise suite, the group cipher found above stands.
    if (pairwise != WlanCipher::None)
        best = pairwise;
    at += 4 * count;  // the key management list follows the whole pairwise list
    Akm akm = Akm::Other;
    // A pairwise count larger than the element carries at past n, and this test then skips the key
    // management list.
    if (at + 2 <= n) {
        size_t akms = p[at] | (p[at + 1] << 8);
        at += 2;
        for (size_t i = 0; i < akms && at + 4 * i + 4 <= n; ++i) {
            const uint8_t *suite = p + at + 4 * i;
            if (memcmp(suite, oui, 3) == 0)
                akm = std::max(akm, rsn ? rsn_akm(suite[3]) : wpa_akm(suite[3]));
        }
    }
    // OWE and unrecognised methods both end in the default case; for them only the cipher tells
    // that the network is encrypted.
    switch (akm) {
    case Akm::Enterprise: out.auth = rsn ? WlanAuth::Rsna : WlanAuth::Wpa; break;
    case Akm::Personal: out.auth = rsn ? WlanAuth::RsnaPsk : WlanAuth::WpaPsk; break;
    default: out.auth = WlanAuth::Open;
    }
    out.cipher = best;
}

// A BSS membership selector (HT, VHT, SAE H2E, EHT...) sits in the rate list with the basic
// bit set and a value above every rate (54 Mbit/s is 108).
bool is_membership_selector(uint8_t code)
{
    // Codes count 500 kbit/s steps. 0x96 is basic 11 Mbit/s (22) and is no selector; 0xFF carries
    // 127, above 108, and is one.
    return (code & 0x80) && (code & 0x7F) > 108;
}

}  // namespace

// The index is not merged; the caller must make sure that both parts describe the same radio.
void NlWiphy::merge(const NlWiphy &o)
{
    dsss |= o.dsss;
    erp |= o.erp;
    ofdm |= o.ofdm;
    ht |= o.ht;
    vht |= o.vht;
    he |= o.he;
}

// The list runs from the oldest PHY to the newest. One dsss flag yields two entries, as it covers
// both the 1 and 2 Mbit/s rates and the 5.5 and 11 Mbit/s ones.
std::vector<WlanPhy> NlWiphy::phys() const
{
    std::vector<WlanPhy> list;
    if (dsss) {
        list.push_back(WlanPhy::Dsss);
        list.push_back(WlanPhy::HrDsss);
    }
    if (erp)
        list.push_back(WlanPhy::Erp);
    if (ofdm)
        list.push_back(WlanPhy::Ofdm);
    if (ht)
        list.push_back(WlanPhy::Ht);
    if (vht)
        list.push_back(WlanPhy::Vht);
    if (he)
        list.push_back(WlanPhy::He);
    return list;
}

WlanBssType NlBss::type() const
{
    return capability & CAP_IBSS ? WlanBssType::Independent : WlanBssType::Infrastructure;
}

// An interface without an index or a name is rejected, because requests need the one and callers
// look it up by the other.
bool nl_parse_interface(nl_msg *msg, NlInterface &out)
{
    nlattr *tb[NL80211_ATTR_MAX + 1];
    out = NlInterface{};
    if (!top_attributes(msg, tb) || !get_u32(tb[NL80211_ATTR_IFINDEX], out.ifindex))
        return false;
    // strnlen stops at the terminator or at the attribute's end, so a payload without a terminator
    // is not read beyond its length.
    if (tb[NL80211_ATTR_IFNAME])
        out.name.assign(static_cast<const char *>(nla_data(tb[NL80211_ATTR_IFNAME])),
                        strnlen(static_cast<const char *>(nla_data(tb[NL80211_ATTR_IFNAME])),
                                size_t(nla_len(tb[NL80211_ATTR_IFNAME]))));
    get_u32(tb[NL80211_ATTR_IFTYPE], out.iftype);
    get_u32(tb[NL80211_ATTR_WIPHY], out.wiphy);
    get_u32(tb[NL80211_ATTR_WIPHY_FREQ], out.frequency_mhz);
    if (nlattr *s = tb[NL80211_ATTR_SSID])
        out.ssid.assign(static_cast<const char *>(nla_data(s)), std::min(nla_len(s), 32));
    return !out.name.empty();
}

bool nl_parse_wiphy(nl_msg *msg, NlWiphy &out)
{
    nlattr *tb[NL80211_ATTR_MAX + 1];
    out = NlWiphy{};
    if (!top_attributes(msg, tb) || !get_u32(tb[NL80211_ATTR_WIPHY], out.index))
        return false;
    if (tb[NL80211_ATTR_WIPHY_BANDS]) {
        nlattr *band;
        int rem;
        nla_for_each_nested(band, tb[NL80211_ATTR_WIPHY_BANDS], rem)
            read_band(band, nla_type(band) == NL80211_BAND_2GHZ, out);
    }
    // A part without bands is still a success: a split dump spreads a radio's data over several
    // messages, and such a part merges as all false.
    return true;
}

bool nl_parse_station(nl_msg *msg, NlStation &out)
{
    nlattr *tb[NL80211_ATTR_MAX + 1];
    out = NlStation{};
    if (!top_attributes(msg, tb) || !get_mac(tb[NL80211_ATTR_MAC], out.mac))
        return false;
    nlattr *sta[NL80211_STA_INFO_MAX + 1];
    // A peer without statistics still counts, with its address alone.
    if (!nested(tb[NL80211_ATTR_STA_INFO], sta))
        return true;
    uint8_t signal = 0;
    // The kernel sends signed dBm in an unsigned byte: 191 becomes -65. The average is used only
    // when the last signal is missing.
    if (get_u8(sta[NL80211_STA_INFO_SIGNAL], signal) || get_u8(sta[NL80211_STA_INFO_SIGNAL_AVG], signal)) {
        out.has_signal = true;
        out.signal_dbm = int8_t(signal);
    }
    nlattr *rate[NL80211_RATE_INFO_MAX + 1];
    if (nested(sta[NL80211_STA_INFO_TX_BITRATE], rate)) {
        uint16_t r16 = 0;
        // The 32-bit rate is preferred because the 16-bit one cannot express more than 6553.5
        // Mbit/s.
        if (!get_u32(rate[NL80211_RATE_INFO_BITRATE32], out.tx_bitrate_100kbps) &&
            get_u16(rate[NL80211_RATE_INFO_BITRATE], r16))
            out.tx_bitrate_100kbps = r16;
    }
    return true;
}

bool nl_parse_bss(nl_msg *msg, NlBss &out)
{
    nlattr *tb[NL80211_ATTR_MAX + 1];
    out = NlBss{};
    nlattr *bss[NL80211_BSS_MAX + 1];
    if (!top_attributes(msg, tb) || !nested(tb[NL80211_ATTR_BSS], bss) || !get_mac(bss[NL80211_BSS_BSSID], out.bssid))
        return false;
    out.valid = true;
    get_u32(bss[NL80211_BSS_FREQUENCY], out.frequency_mhz);
    // Must be read before the elements are parsed, since nl_parse_ies uses the privacy bit to
    // recognise WEP.
    get_u16(bss[NL80211_BSS_CAPABILITY], out.capability);
    uint32_t mbm = 0;
    uint8_t unspec = 0;
    // The value is a signed count of hundredths of a dBm: -6550 gives -65, as the division drops
    // the fraction. Drivers without calibrated signal give a quality instead, and 70 there maps to
    // -100 + 35 = -65.
    if (get_u32(bss[NL80211_BSS_SIGNAL_MBM], mbm))
        out.signal_dbm = int32_t(mbm) / 100;
    else if (get_u8(bss[NL80211_BSS_SIGNAL_UNSPEC], unspec))
        out.signal_dbm = -100 + int32_t(std::min<uint8_t>(unspec, 100)) / 2;  // 0..100 quality
    get_u32(bss[NL80211_BSS_SEEN_MS_AGO], out.seen_ms_ago);
    uint32_t status = 0;
    if (get_u32(bss[NL80211_BSS_STATUS], status))
        out.associated = status == NL80211_BSS_STATUS_ASSOCIATED || status == NL80211_BSS_STATUS_IBSS_JOINED;
    out.has_mld = out.associated && get_mac(bss[NL80211_BSS_MLD_ADDR], out.mld);
    // Beacon elements stand in only when the general set is absent; the two are not combined.
    nlattr *ies = bss[NL80211_BSS_INFORMATION_ELEMENTS] ? bss[NL80211_BSS_INFORMATION_ELEMENTS]
                                                        : bss[NL80211_BSS_BEACON_IES];
    if (ies)
        nl_parse_ies(static_cast<const uint8_t *>(nla_data(ies)), size_t(nla_len(ies)), out);
    return true;
}

void nl_parse_ies(const uint8_t *ies, size_t length, NlBss &out)
{
    static const uint8_t rsn_oui[3] = {0x00, 0x0F, 0xAC};
    static const uint8_t wpa_oui[3] = {0x00, 0x50, 0xF2};
    bool have_rsn = false;
    bool have_wpa = false;
    bool have_ssid = false;
    size_t at = 0;
    // Each element is an identifier, a length and that many bytes, so the walk needs two bytes to
    // go on. An element claiming 10 bytes with 6 left ends it.
    while (at + 2 <= length) {
        uint8_t id = ies[at];
        size_t n = ies[at + 1];
        const uint8_t *body = ies + at + 2;
        if (at + 2 + n > length)
            break;
        at += 2 + n;
        if (id == IE_SSID && !have_ssid && n <= 32) {
            // A hidden network sends no SSID, or as many zero bytes as its SSID has.
            if (std::any_of(body, body + n, [](uint8_t b) { return b != 0; }))
                out.ssid.assign(reinterpret_cast<const char *>(body), n);
            // Set for a hidden SSID too, so a later SSID element is ignored and the name stays
            // empty.
            have_ssid = true;
        } else if (id == IE_RATES || id == IE_EXT_RATES) {
            // The limit covers the basic and extended rate elements together, because both append
            // to the same list.
            for (size_t i = 0; i < n && out.rates.size() < MAX_RATES; ++i)
                if (!is_membership_selector(body[i]))
                    out.rates.push_back(body[i]);
        } else if (id == IE_RSN) {
            // RSN wins in either order: it overwrites what an earlier WPA element stored, and
            // have_rsn keeps a later one from being read.
            read_security(body, n, rsn_oui, true, out);
            have_rsn = true;
        } else if (id == IE_VENDOR && !have_rsn && n >= 4 && memcmp(body, wpa_oui, 3) == 0 && body[3] == 1) {
            read_security(body + 4, n - 4, wpa_oui, false, out);
            have_wpa = true;
        }
    }
    if (!have_rsn && !have_wpa && (out.capability & 0x10))
        out.cipher = WlanCipher::Wep;  // privacy without RSN or WPA
}

const NlStation *nl_station_of(const std::vector<NlStation> &stations, const NlBss &associated)
{
    // mld is compared only when has_mld is set; otherwise it is still all zeroes and is no address
    // to match.
    for (const NlStation &s : stations)
        if (s.mac == associated.bssid || (associated.has_mld && s.mac == associated.mld))
            return &s;
    return nullptr;
}

void nl_freshest_first(std::vector<NlBss> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const NlBss &a, const NlBss &b) { return a.seen_ms_ago < b.seen_ms_ago; });
}
