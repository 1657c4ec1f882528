// The kernel's nl80211 answers as the real radio back end reads them: messages built here with
// libnl from the kernel's attribute definitions, one table per kind of answer, with every
// attribute read, missing and truncated attributes and odd information elements; today's
// security methods in the answers' value sets; and whole exchanges over a scripted channel:
// the scan request, dumps over several datagrams, errors in their end message, interrupted
// dumps and answers to earlier requests.
#include "desktop/ifstats_vista.h"
#include "iftable.h"
#include "linuxwlan/nl80211_records.h"
#include "linuxwlan/nl80211_socket.h"

#include <QtTest>

#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Msg = std::unique_ptr<nl_msg, void (*)(nl_msg *)>;
using Build = std::function<void(nl_msg *)>;

// The header goes in before build runs, so that the attributes land behind it. The caller owns the
// message through the returned Msg.
Msg message(uint8_t cmd, const Build &build)
{
    // The deleter is a plain function pointer, so it has to be handed over with the message; a Msg
    // cannot be made without one.
    Msg m(nlmsg_alloc(), nlmsg_free);
    // The user header length is 0, so attributes start right behind the generic netlink header.
    // The request test parses with the same 0. For scripted answers the sequence number set here
    // is overwritten in answerBytes.
    genlmsg_put(m.get(), NL_AUTO_PORT, NL_AUTO_SEQ, 0x1c, 0, 0, cmd, 0);
    build(m.get());
    return m;
}

// Writes a payload of whatever length it is given. The typed nla_put_u32 and its kin write the
// full width, so the truncated rows need this helper to put, say, two bytes where four belong.
void put_bytes(nl_msg *m, int type, const QByteArray &bytes)
{
    nla_put(m, type, bytes.size(), bytes.constData());
}

// The access point used by the BSS and station messages. answerBytes keeps its first five bytes
// and swaps the last, so that each scripted entry can be told apart by one byte.
const QByteArray AP = QByteArray::fromHex("001122334401");

// Information elements.
QByteArray ie(int id, const QByteArray &body)
{
    // Layout is one byte of id, one byte of length, then the body. The length counts the body
    // alone and has one byte, so a body may have at most 255 bytes.
    return QByteArray(1, char(id)) + QByteArray(1, char(body.size())) + body;
}
// An empty name still gives an element, the two bytes 00 00, which differs from having no SSID
// element.
QByteArray ssidIe(const QByteArray &ssid) { return ie(0, ssid); }
// Four rates with the high bit set, which marks a rate as basic. The low seven bits count 500
// kbit/s steps: 0x82 is 2 steps, 1 Mbit/s.
const QByteArray RATES = ie(1, QByteArray::fromHex("82848b96"));
// Eight more rates without the basic bit. Together with RATES they give the 12 that the lab rows
// expect.
const QByteArray EXT_RATES = ie(50, QByteArray::fromHex("0c1218243048606c"));
// RSN: version 1, group suite, pairwise suites, key management suites (OUI 00-0F-AC).
QByteArray rsn(int group, const QList<int> &pairwise, const QList<int> &akms)
{
    // Numbers in the element are little-endian. rsn(4, {4}, {2}) gives the body 0100 000fac04 0100
    // 000fac04 0100 000fac02: version, group suite, one pairwise suite, one key management suite,
    // 18 bytes in all.
    QByteArray b = QByteArray::fromHex("0100000fac") + char(group);
    // The count is 16 bits wide with the low byte first, so the size goes in as one byte followed
    // by a zero.
    b += char(pairwise.size()) + QByteArray(1, 0);
    for (int c : pairwise)
        b += QByteArray::fromHex("000fac") + char(c);
    b += char(akms.size()) + QByteArray(1, 0);
    for (int a : akms)
        b += QByteArray::fromHex("000fac") + char(a);
    return ie(48, b);
}
// WPA: Microsoft's vendor element, the same lists with OUI 00-50-F2.
QByteArray wpa(int cipher, int akm)
{
    // The vendor element starts with its OUI and type 1, then the version. One cipher serves as
    // both group and pairwise suite, and each list holds a single entry: wpa(2, 2) offers cipher 2
    // with key management 2.
    QByteArray b = QByteArray::fromHex("0050f201" "0100" "0050f2") + char(cipher);
    b += QByteArray::fromHex("0100" "0050f2") + char(cipher) + QByteArray::fromHex("0100" "0050f2") + char(akm);
    return ie(221, b);
}

// Wraps inner's attributes in the nested BSS attribute. The returned function keeps its own copy
// of inner, because it runs later, when message() builds the row.
Build bss(const Build &inner)
{
    return [inner](nl_msg *m) {
        nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
        // Whatever is put between the start and the end of the nest becomes its content;
        // nla_nest_end then writes the final length. Without that call the parser would see a nest
        // of the wrong size.
        nlattr *n = nla_nest_start(m, NL80211_ATTR_BSS);
        inner(m);
        nla_nest_end(m, n);
    };
}

// A typical scan entry at 2412 MHz and -47 dBm. The callback more adds attributes inside the same
// nest, for instance the association status.
Build bssWith(uint16_t capability, const QByteArray &ies, const Build &more = [](nl_msg *) {})
{
    return bss([=](nl_msg *m) {
        put_bytes(m, NL80211_BSS_BSSID, AP);
        nla_put_u32(m, NL80211_BSS_FREQUENCY, 2412);
        // Bit 0x01 stands for an infrastructure network, 0x02 for an IBSS and 0x10 for privacy.
        // Hence 0x0411 is an encrypted access point and 0x0401 the same one without encryption.
        nla_put_u16(m, NL80211_BSS_CAPABILITY, capability);
        // The unit is a hundredth of a dBm, and the signed value travels in an unsigned attribute:
        // -4700 has to come back as -47.
        nla_put_u32(m, NL80211_BSS_SIGNAL_MBM, uint32_t(-4700));
        put_bytes(m, NL80211_BSS_INFORMATION_ELEMENTS, ies);
        more(m);
    });
}

// One row of the BSS table. For a row with ok false the test stops after the parser's verdict, so
// the remaining columns of such rows are not compared.
struct BssCase {
    const char *name;
    Build build;
    bool ok;
    QByteArray ssid;
    // Counts the rates of both rate elements together, after membership selectors are dropped and
    // the list is capped at 16.
    int rateCount;
    WlanAuth auth;
    WlanCipher cipher;
    // In dBm. Rows without a usable signal attribute expect -100.
    int signal;
    // In MHz, and 0 when the attribute is missing or too short.
    uint32_t frequency;
    bool associated;
    WlanBssType type;
};

// Has to stand below RATES and EXT_RATES: constants at namespace scope in one source file are
// initialised in the order they are written.
const QByteArray LAB_IES = ssidIe("lab") + RATES + EXT_RATES;

// Some rows need arithmetic. The selector row has 82 8b 0c 96 ff and fe fb fa 6c: ff, fe, fb and
// fa drop out, which leaves 4 + 1 = 5 rates. The cap row sends 8 + 12 = 20 and expects 16. The
// bytes 32 08 12 announce eight bytes of element 50 but bring one, so just the four rates before
// it count.
const std::vector<BssCase> &bssCases()
{
    using A = WlanAuth;
    using C = WlanCipher;
    // Built once, on the first call. The data function and the test both read this one vector, so
    // a row number means the same case in each. The two cut RSN rows still expect CCMP, from the
    // group suite that was read before the cut, while the authentication stays open.
    static const std::vector<BssCase> cases = {
        {"WPA2-PSK CCMP, associated",
         bssWith(0x0411, LAB_IES + rsn(4, {4}, {2}),
                 [](nl_msg *m) { nla_put_u32(m, NL80211_BSS_STATUS, NL80211_BSS_STATUS_ASSOCIATED); }),
         true, "lab", 12, A::RsnaPsk, C::Ccmp, -47, 2412, true, WlanBssType::Infrastructure},
        {"WPA2 enterprise, TKIP and CCMP offered", bssWith(0x0411, LAB_IES + rsn(2, {2, 4}, {1})), true, "lab", 12,
         A::Rsna, C::Ccmp, -47, 2412, false, WlanBssType::Infrastructure},
        {"WPA-PSK TKIP in the vendor element", bssWith(0x0411, LAB_IES + wpa(2, 2)), true, "lab", 12, A::WpaPsk,
         C::Tkip, -47, 2412, false, WlanBssType::Infrastructure},
        {"WPA enterprise", bssWith(0x0411, LAB_IES + wpa(4, 1)), true, "lab", 12, A::Wpa, C::Ccmp, -47, 2412, false,
         WlanBssType::Infrastructure},
        {"RSN wins over an earlier WPA element", bssWith(0x0411, LAB_IES + wpa(2, 2) + rsn(4, {4}, {2})), true, "lab",
         12, A::RsnaPsk, C::Ccmp, -47, 2412, false, WlanBssType::Infrastructure},
        {"privacy without RSN or WPA is WEP", bssWith(0x0011, LAB_IES), true, "lab", 12, A::Open, C::Wep, -47, 2412,
         false, WlanBssType::Infrastructure},
        {"open", bssWith(0x0401, LAB_IES), true, "lab", 12, A::Open, C::None, -47, 2412, false,
         WlanBssType::Infrastructure},
        {"RSN cut after its group suite", bssWith(0x0411, LAB_IES + ie(48, QByteArray::fromHex("0100000fac04"))),
         true, "lab", 12, A::Open, C::Ccmp, -47, 2412, false, WlanBssType::Infrastructure},
        {"RSN whose pairwise count runs past its end",
         bssWith(0x0411, LAB_IES + ie(48, QByteArray::fromHex("0100000fac04" "0500" "000fac04"))), true, "lab", 12,
         A::Open, C::Ccmp, -47, 2412, false, WlanBssType::Infrastructure},
        {"hidden SSID", bssWith(0x0401, ssidIe("") + RATES), true, "", 4, A::Open, C::None, -47, 2412, false,
         WlanBssType::Infrastructure},
        {"hidden SSID sent as its length in zero bytes", bssWith(0x0401, ssidIe(QByteArray(7, 0)) + RATES), true, "",
         4, A::Open, C::None, -47, 2412, false, WlanBssType::Infrastructure},
        {"an SSID with a zero byte inside is kept", bssWith(0x0401, ssidIe(QByteArray("a\0b", 3)) + RATES), true,
         QByteArray("a\0b", 3), 4, A::Open, C::None, -47, 2412, false, WlanBssType::Infrastructure},
        {"membership selectors are not rates (HT, VHT, SAE H2E, EHT)",
         bssWith(0x0401, ssidIe("lab") + ie(1, QByteArray::fromHex("828b0c96ff")) + ie(50, QByteArray::fromHex("fefbfa6c"))),
         true, "lab", 5, A::Open, C::None, -47, 2412, false, WlanBssType::Infrastructure},
        {"an SSID element of 33 bytes is not an SSID", bssWith(0x0401, ssidIe(QByteArray(33, 'x')) + RATES), true,
         "", 4, A::Open, C::None, -47, 2412, false, WlanBssType::Infrastructure},
        {"an element running past the end stops the walk",
         bssWith(0x0401, ssidIe("lab") + RATES + QByteArray::fromHex("320812")), true, "lab", 4, A::Open, C::None,
         -47, 2412, false, WlanBssType::Infrastructure},
        {"more than 16 rates keep the first 16",
         bssWith(0x0401, ssidIe("lab") + ie(1, QByteArray(8, 0x0c)) + ie(50, QByteArray(12, 0x18))), true, "lab", 16,
         A::Open, C::None, -47, 2412, false, WlanBssType::Infrastructure},
        {"no information elements", bss([](nl_msg *m) { put_bytes(m, NL80211_BSS_BSSID, AP); }), true, "", 0,
         A::Open, C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"beacon elements when the probe response is missing",
         bss([](nl_msg *m) {
             put_bytes(m, NL80211_BSS_BSSID, AP);
             // With no NL80211_BSS_INFORMATION_ELEMENTS in the message, the name and the four
             // rates have to come from the beacon's elements.
             put_bytes(m, NL80211_BSS_BEACON_IES, ssidIe("beacon") + RATES);
         }),
         true, "beacon", 4, A::Open, C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"signal as quality only",
         bss([](nl_msg *m) {
             put_bytes(m, NL80211_BSS_BSSID, AP);
             // A quality from 0 to 100 instead of a level in dBm. The row expects 60 to read as
             // -70, which is 60 / 2 - 100.
             nla_put_u8(m, NL80211_BSS_SIGNAL_UNSPEC, 60);
         }),
         true, "", 0, A::Open, C::None, -70, 0, false, WlanBssType::Infrastructure},
        {"joined IBSS, 5 GHz",
         bss([](nl_msg *m) {
             put_bytes(m, NL80211_BSS_BSSID, AP);
             nla_put_u32(m, NL80211_BSS_FREQUENCY, 5180);
             // The IBSS bit alone, without the infrastructure bit, is what makes the row expect an
             // independent network.
             nla_put_u16(m, NL80211_BSS_CAPABILITY, 0x0002);
             // Having joined an IBSS counts as associated, just as the associated status does for
             // an access point.
             nla_put_u32(m, NL80211_BSS_STATUS, NL80211_BSS_STATUS_IBSS_JOINED);
         }),
         true, "", 0, A::Open, C::None, -100, 5180, true, WlanBssType::Independent},
        {"only authenticated is not associated",
         bss([](nl_msg *m) {
             put_bytes(m, NL80211_BSS_BSSID, AP);
             // A status attribute is present here, so its value has to be looked at; its mere
             // presence does not mean associated.
             nla_put_u32(m, NL80211_BSS_STATUS, NL80211_BSS_STATUS_AUTHENTICATED);
         }),
         true, "", 0, A::Open, C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"truncated frequency, capability and signal are left out",
         bss([](nl_msg *m) {
             put_bytes(m, NL80211_BSS_BSSID, AP);
             // Two bytes where four belong. They would read as 0x096c, a believable 2412, so the
             // expected 0 shows that the length is checked before the value is taken.
             put_bytes(m, NL80211_BSS_FREQUENCY, QByteArray::fromHex("6c09"));
             put_bytes(m, NL80211_BSS_CAPABILITY, QByteArray::fromHex("11"));
             // One byte of four: the signal stays at -100, as if the attribute were absent, and
             // the entry itself is still accepted.
             put_bytes(m, NL80211_BSS_SIGNAL_MBM, QByteArray::fromHex("10"));
         }),
         true, "", 0, A::Open, C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"no BSSID", bss([](nl_msg *m) { nla_put_u32(m, NL80211_BSS_FREQUENCY, 2412); }), false, "", 0, A::Open,
         C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"truncated BSSID", bss([](nl_msg *m) { put_bytes(m, NL80211_BSS_BSSID, AP.left(4)); }), false, "", 0,
         A::Open, C::None, -100, 0, false, WlanBssType::Infrastructure},
        {"no BSS attribute", [](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, 3); }, false, "", 0, A::Open,
         C::None, -100, 0, false, WlanBssType::Infrastructure},
    };
    return cases;
}

// One row of the interface table. A device needs both an index and a name to be accepted; the
// radio, SSID and frequency may be missing.
struct InterfaceCase {
    const char *name;
    Build build;
    bool ok;
    uint32_t ifindex;
    QByteArray ifname;
    // UINT32_MAX stands for an unknown radio. 0 cannot, since it is a valid radio number, as the
    // second row shows.
    uint32_t wiphy;
    QByteArray ssid;
    // In MHz; 0 when the interface is on no known frequency.
    uint32_t frequency;
};

const std::vector<InterfaceCase> &interfaceCases()
{
    static const std::vector<InterfaceCase> cases = {
        {"associated station",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
             nla_put_string(m, NL80211_ATTR_IFNAME, "wlp2s0");
             nla_put_u32(m, NL80211_ATTR_IFTYPE, NL80211_IFTYPE_STATION);
             nla_put_u32(m, NL80211_ATTR_WIPHY, 1);
             put_bytes(m, NL80211_ATTR_SSID, "lab");
             nla_put_u32(m, NL80211_ATTR_WIPHY_FREQ, 5180);
         },
         true, 3, "wlp2s0", 1, "lab", 5180},
        {"not associated",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 4);
             nla_put_string(m, NL80211_ATTR_IFNAME, "wlan1");
             nla_put_u32(m, NL80211_ATTR_WIPHY, 0);
         },
         true, 4, "wlan1", 0, "", 0},
        {"an SSID longer than 32 bytes is cut",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
             nla_put_string(m, NL80211_ATTR_IFNAME, "wlan0");
             // Here 40 bytes are cut to the 32 that an SSID can have. The scan entries treat an
             // overlong name differently: an element of 33 bytes there gives an empty SSID.
             put_bytes(m, NL80211_ATTR_SSID, QByteArray(40, 's'));
         },
         true, 3, "wlan0", UINT32_MAX, QByteArray(32, 's'), 0},
        {"truncated radio number",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
             nla_put_string(m, NL80211_ATTR_IFNAME, "wlan0");
             // A single byte holding 1 must not be taken for radio 1. The radio becomes unknown
             // and the interface is kept.
             put_bytes(m, NL80211_ATTR_WIPHY, QByteArray(1, 1));
         },
         true, 3, "wlan0", UINT32_MAX, "", 0},
        {"name without terminator",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
             // nla_put_string adds a terminating zero, put_bytes does not. The name therefore has
             // to end at the attribute's length, not at a zero byte that may not be there.
             put_bytes(m, NL80211_ATTR_IFNAME, "wlan9");
         },
         true, 3, "wlan9", UINT32_MAX, "", 0},
        {"no name (a device without a network interface)",
         [](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, 3); }, false, 3, "", UINT32_MAX, "", 0},
        {"no interface index", [](nl_msg *m) { nla_put_string(m, NL80211_ATTR_IFNAME, "wlan0"); }, false, 0, "",
         UINT32_MAX, "", 0},
        {"truncated interface index",
         [](nl_msg *m) {
             // Unlike the radio number, the index is required, so a short one makes the parser
             // refuse the whole interface although its name is fine.
             put_bytes(m, NL80211_ATTR_IFINDEX, QByteArray(2, 3));
             nla_put_string(m, NL80211_ATTR_IFNAME, "wlan0");
         },
         false, 0, "", UINT32_MAX, "", 0},
    };
    return cases;
}

// A band of the radio: rates in 100 kbit/s and the capability attributes present.
void band(nl_msg *m, int id, const QList<uint32_t> &rates, bool ht, bool vht, bool he)
{
    // The nesting is band, rate list, numbered entry, and the rate inside it. Each level is closed
    // before its parent, since a parent's length covers its children.
    nlattr *b = nla_nest_start(m, id);
    nlattr *list = nla_nest_start(m, NL80211_BAND_ATTR_RATES);
    // Entries of the list use their position as attribute type, counted from 0.
    int k = 0;
    for (uint32_t r : rates) {
        nlattr *rate = nla_nest_start(m, k++);
        nla_put_u32(m, NL80211_BITRATE_ATTR_RATE, r);
        nla_nest_end(m, rate);
    }
    nla_nest_end(m, list);
    if (ht)
        nla_put_u16(m, NL80211_BAND_ATTR_HT_CAPA, 0x01ef);
    if (vht)
        nla_put_u32(m, NL80211_BAND_ATTR_VHT_CAPA, 0x0f8259b2);
    if (he) {
        // HE sits deeper than HT and VHT: a list of entries per interface type, and the HE
        // capability inside an entry. One entry is enough here.
        nlattr *data = nla_nest_start(m, NL80211_BAND_ATTR_IFTYPE_DATA);
        nlattr *entry = nla_nest_start(m, 1);
        put_bytes(m, NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY, QByteArray(11, 0x22));
        nla_nest_end(m, entry);
        nla_nest_end(m, data);
    }
    nla_nest_end(m, b);
}

// Describes one radio. The callback may add several bands, and a message without the radio number
// is refused, so the index comes with it.
Build wiphyMessage(uint32_t index, const Build &bands)
{
    return [=](nl_msg *m) {
        nla_put_u32(m, NL80211_ATTR_WIPHY, index);
        nlattr *all = nla_nest_start(m, NL80211_ATTR_WIPHY_BANDS);
        bands(m);
        nla_nest_end(m, all);
    };
}

// 10 is 1 Mbit/s and 55 is 5.5 Mbit/s. On 2.4 GHz these four make the table expect both Dsss and
// HrDsss.
const QList<uint32_t> B_RATES{10, 20, 55, 110};
// 6 to 54 Mbit/s. The same list means a different PHY by band: Erp at 2.4 GHz, Ofdm at 5 and 6
// GHz.
const QList<uint32_t> G_RATES{60, 90, 120, 180, 240, 360, 480, 540};

struct WiphyCase {
    const char *name;
    Build build;
    bool ok;
    // Compared as a whole vector, so the order counts too. The rows expect Dsss, HrDsss, Erp,
    // Ofdm, Ht, Vht, He, with those that do not apply left out.
    std::vector<WlanPhy> phys;
};

const std::vector<WiphyCase> &wiphyCases()
{
    using P = WlanPhy;
    static const std::vector<WiphyCase> cases = {
        {"b/g/n at 2.4 GHz", wiphyMessage(0, [](nl_msg *m) { band(m, NL80211_BAND_2GHZ, B_RATES + G_RATES, true, false, false); }),
         true, {P::Dsss, P::HrDsss, P::Erp, P::Ht}},
        {"g only", wiphyMessage(0, [](nl_msg *m) { band(m, NL80211_BAND_2GHZ, G_RATES, false, false, false); }), true,
         {P::Erp}},
        {"dual band with VHT and HE",
         wiphyMessage(2,
               [](nl_msg *m) {
                   // This band gives Dsss, HrDsss and Erp from its rates, plus Ht and He.
                   band(m, NL80211_BAND_2GHZ, B_RATES + G_RATES, true, false, true);
                   // Adds Ofdm and Vht. Ht and He are present in both bands but are expected once
                   // each.
                   band(m, NL80211_BAND_5GHZ, G_RATES, true, true, true);
               }),
         true, {P::Dsss, P::HrDsss, P::Erp, P::Ofdm, P::Ht, P::Vht, P::He}},
        {"6 GHz only", wiphyMessage(0, [](nl_msg *m) { band(m, NL80211_BAND_6GHZ, G_RATES, false, false, true); }), true,
         {P::Ofdm, P::He}},
        {"a truncated rate is skipped",
         wiphyMessage(0,
               [](nl_msg *m) {
                   nlattr *b = nla_nest_start(m, NL80211_BAND_2GHZ);
                   nlattr *list = nla_nest_start(m, NL80211_BAND_ATTR_RATES);
                   nlattr *rate = nla_nest_start(m, 0);
                   // The only rate has two bytes instead of four. The message is still accepted,
                   // but with no usable rate the radio has no PHY types.
                   put_bytes(m, NL80211_BITRATE_ATTR_RATE, QByteArray(2, 10));
                   nla_nest_end(m, rate);
                   nla_nest_end(m, list);
                   nla_nest_end(m, b);
               }),
         true, {}},
        {"no bands (a part of a split dump)", [](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_WIPHY, 0); }, true, {}},
        {"no radio number", [](nl_msg *m) { nla_put_string(m, NL80211_ATTR_WIPHY_NAME, "phy0"); }, false, {}},
    };
    return cases;
}

// One row of the station table. A station needs its address; signal and rate may both be missing.
struct StationCase {
    const char *name;
    Build build;
    bool ok;
    // Tells a missing signal from a measured one; rows without a signal expect 0 in the next
    // column.
    bool hasSignal;
    int signal;
    // In 100 kbit/s, so 8667 is 866.7 Mbit/s; 0 when no rate was sent.
    uint32_t bitrate;
};

// Address outside, measurements inside the nested station information. The row without station
// information builds its message by hand, because this helper adds the nest even when info puts
// nothing in it.
Build stationMessage(const Build &info)
{
    return [=](nl_msg *m) {
        nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
        put_bytes(m, NL80211_ATTR_MAC, AP);
        nlattr *n = nla_nest_start(m, NL80211_ATTR_STA_INFO);
        info(m);
        nla_nest_end(m, n);
    };
}

// The transmit rate is a nest of its own within the station information, since it can hold the
// 32-bit and the 16-bit form side by side.
void txRate(nl_msg *m, const Build &rate)
{
    nlattr *n = nla_nest_start(m, NL80211_STA_INFO_TX_BITRATE);
    rate(m);
    nla_nest_end(m, n);
}

const std::vector<StationCase> &stationCases()
{
    static const std::vector<StationCase> cases = {
        {"signal and a 32-bit rate",
         stationMessage([](nl_msg *m) {
             // A signed level in an unsigned byte: -52 is sent as 204 and has to be read back as
             // signed.
             nla_put_u8(m, NL80211_STA_INFO_SIGNAL, uint8_t(-52));
             txRate(m, [](nl_msg *r) {
                 // The 16-bit form ends at 65535, about 6.5 Gbit/s, which is why a wider attribute
                 // exists beside it.
                 nla_put_u32(r, NL80211_RATE_INFO_BITRATE32, 8667);
                 nla_put_u16(r, NL80211_RATE_INFO_BITRATE, 8667);
             });
         }),
         true, true, -52, 8667},
        {"the 16-bit rate of older kernels",
         stationMessage([](nl_msg *m) {
             nla_put_u8(m, NL80211_STA_INFO_SIGNAL, uint8_t(-70));
             txRate(m, [](nl_msg *r) { nla_put_u16(r, NL80211_RATE_INFO_BITRATE, 540); });
         }),
         true, true, -70, 540},
        {"a truncated 32-bit rate falls back to the 16-bit one",
         stationMessage([](nl_msg *m) {
             txRate(m, [](nl_msg *r) {
                 // Present but too short. The parser must not stop at this attribute; 130, or 13
                 // Mbit/s, comes from the one behind it.
                 put_bytes(r, NL80211_RATE_INFO_BITRATE32, QByteArray(2, 1));
                 nla_put_u16(r, NL80211_RATE_INFO_BITRATE, 130);
             });
         }),
         true, false, 0, 130},
        {"an empty last signal falls back to the average",
         stationMessage([](nl_msg *m) {
             // The attribute exists with zero bytes, so a test for presence alone would take it as
             // the signal. The average of -60 is expected instead.
             put_bytes(m, NL80211_STA_INFO_SIGNAL, QByteArray());
             nla_put_u8(m, NL80211_STA_INFO_SIGNAL_AVG, uint8_t(-60));
         }),
         true, true, -60, 0},
        {"no station information",
         [](nl_msg *m) {
             nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
             put_bytes(m, NL80211_ATTR_MAC, AP);
         },
         true, false, 0, 0},
        {"no station address", [](nl_msg *m) { nla_put_u32(m, NL80211_ATTR_IFINDEX, 3); }, false, false, 0, 0},
    };
    return cases;
}

// One row of the security table: the elements added to LAB_IES, what the parser makes of them, and
// the bits the answers then show.
struct SecurityCase {
    const char *name;
    QByteArray ies;
    // 0x10 is the privacy bit. It matters when there is no RSN or WPA element: 0x0011 then means
    // WEP, and 0x0401 an open network.
    uint16_t capability;
    WlanAuth auth;
    WlanCipher cipher;
    uint32_t authBits;
    uint32_t cipherBits;
};

// Key management suites (00-0F-AC-n) and ciphers: personal methods read as WPA2-PSK, 802.1X
// ones as WPA2, OWE as open with its cipher, GCMP and CCMP-256 as CCMP.
const std::vector<SecurityCase> &securityCases()
{
    using A = WlanAuth;
    using C = WlanCipher;
    // An authentication of Open has no bit of its own, so the OWE, WEP, open and unknown key
    // management rows expect 0 there.
    const uint32_t PSK2 = AMB_AUTH_WPA2_PSK, ENT2 = AMB_AUTH_WPA2, CCMP = AMB_CIPHER_CCMP;
    // Three rows show how choices are made. Pairwise suite 0 takes over group suite 4 and so gives
    // CCMP. Key management 2 before 1 still gives 802.1X, so list order does not decide. The
    // vendor cipher row has the privacy bit set yet expects no cipher, as the WEP reading applies
    // only when the element is absent.
    static const std::vector<SecurityCase> cases = {
        {"802.1X (1)", rsn(4, {4}, {1}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"PSK (2)", rsn(4, {4}, {2}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"FT-802.1X (3)", rsn(4, {4}, {3}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"FT-PSK (4)", rsn(4, {4}, {4}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"802.1X-SHA256 (5)", rsn(4, {4}, {5}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"PSK-SHA256 (6)", rsn(4, {4}, {6}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"SAE (8)", rsn(4, {4}, {8}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"FT-SAE (9)", rsn(4, {4}, {9}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"Suite B 802.1X-SHA256 (11)", rsn(9, {9}, {11}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"Suite B 192 (12), GCMP-256", rsn(9, {9}, {12}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"FT-802.1X-SHA384 (13)", rsn(9, {9}, {13}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"FILS-SHA256 (14)", rsn(4, {4}, {14}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"OWE (18): open, encrypted", rsn(4, {4}, {18}), 0x0411, A::Open, C::Ccmp, 0, CCMP},
        {"802.1X-SHA384 (23)", rsn(9, {9}, {23}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"SAE-EXT-KEY (24), GCMP-256", rsn(9, {9}, {24}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"FT-SAE-EXT-KEY (25)", rsn(4, {4}, {25}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"WPA3 transition: PSK and SAE", rsn(4, {4}, {2, 8}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"802.1X wins over PSK offered beside it", rsn(4, {4}, {2, 1}), 0x0411, A::Rsna, C::Ccmp, ENT2, CCMP},
        {"GCMP-128 only (8)", rsn(8, {8}, {8}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"GCMP-256 only (9) is not WEP", rsn(9, {9}, {8}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"CCMP-256 only (10)", rsn(10, {10}, {2}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"TKIP group, CCMP pairwise", rsn(2, {2, 4}, {2}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"TKIP only", rsn(2, {2}, {2}), 0x0411, A::RsnaPsk, C::Tkip, PSK2, AMB_CIPHER_TKIP},
        {"pairwise: use the group cipher", rsn(4, {0}, {2}), 0x0411, A::RsnaPsk, C::Ccmp, PSK2, CCMP},
        {"an unknown vendor cipher is no cipher, and not WEP",
         ie(48, QByteArray::fromHex("0100" "00904c07" "0100" "00904c07" "0100" "000fac02")), 0x0411, A::RsnaPsk,
         C::None, PSK2, 0},
        {"an unknown key management is open", rsn(4, {4}, {99}), 0x0411, A::Open, C::Ccmp, 0, CCMP},
        {"WPA-PSK TKIP", wpa(2, 2), 0x0411, A::WpaPsk, C::Tkip, AMB_AUTH_WPA_PSK, AMB_CIPHER_TKIP},
        {"WPA 802.1X", wpa(4, 1), 0x0411, A::Wpa, C::Ccmp, AMB_AUTH_WPA, CCMP},
        {"privacy alone is WEP", QByteArray(), 0x0011, A::Open, C::Wep, 0, AMB_CIPHER_WEP},
        {"open", QByteArray(), 0x0401, A::Open, C::None, 0, 0},
    };
    return cases;
}

// A kernel stand-in: each request gets the datagrams its script gives for it (by the number
// of the request), with the request's sequence number.
struct Answer {
    // Bss is one scan entry, Done ends a dump, and Error is an error message, which with the value
    // 0 serves as an acknowledgement.
    enum Kind { Bss, Done, Error } kind;
    int value = 0;          // Bss: the BSSID's last byte; Done, Error: the error
    int age = -1;           // Bss: NL80211_BSS_SEEN_MS_AGO, none when negative
    bool interrupted = false;
    bool stale = false;     // carries the sequence number of an earlier request
};
using Datagram = QList<Answer>;
using Reading = QList<Datagram>;

// Turns one scripted answer into the bytes the kernel would send, padded so that several can be
// joined into one datagram.
QByteArray answerBytes(const Answer &a, uint32_t seq)
{
    // Starts empty because each branch fills it in its own way; the deleter does not run for a
    // null message.
    Msg m(nullptr, nlmsg_free);
    if (a.kind == Answer::Bss) {
        m = message(NL80211_CMD_NEW_SCAN_RESULTS, bss([=](nl_msg *n) {
                        put_bytes(n, NL80211_BSS_BSSID, AP.left(5) + char(a.value));
                        // A negative age leaves the attribute out altogether, which is different
                        // from an age of 0, the freshest there is.
                        if (a.age >= 0)
                            nla_put_u32(n, NL80211_BSS_SEEN_MS_AGO, uint32_t(a.age));
                    }));
    } else if (a.kind == Answer::Done) {
        // The end message carries an int behind its header: 0 for a complete dump, a negative
        // errno for one that failed on the way.
        m = Msg(nlmsg_alloc_simple(NLMSG_DONE, NLM_F_MULTI), nlmsg_free);
        int error = a.value;
        nlmsg_append(m.get(), &error, sizeof error, NLMSG_ALIGNTO);
    } else {
        m = Msg(nlmsg_alloc_simple(NLMSG_ERROR, 0), nlmsg_free);
        // Zeroed, so the echoed request header inside is blank; the error field is the only part
        // the script sets.
        nlmsgerr e{};
        e.error = a.value;
        nlmsg_append(m.get(), &e, sizeof e, NLMSG_ALIGNTO);
    }
    nlmsghdr *h = nlmsg_hdr(m.get());
    // Set last, whatever kind was built. A stale answer to request 100 carries 99, a number this
    // channel never hands out.
    h->nlmsg_seq = a.stale ? seq - 1 : seq;
    h->nlmsg_flags |= NLM_F_MULTI | (a.interrupted ? NLM_F_DUMP_INTR : 0);
    // Copies the bytes, which is needed because the message is freed when the function returns.
    QByteArray bytes(reinterpret_cast<const char *>(h), int(h->nlmsg_len));
    // Messages in a datagram start on 4-byte boundaries, so the gap is filled with zeros: a length
    // of 21 gets three. Without it the next message would be looked for in the wrong place.
    return bytes + QByteArray(int(NLMSG_ALIGN(h->nlmsg_len) - h->nlmsg_len), '\0');
}

// Takes the place of the kernel connection below Nl80211Socket. send() records the request and
// queues the datagrams scripted for it; receive() hands them out one by one in that order.
class ScriptChannel : public NlChannel
{
public:
    QList<Reading> script;    // one reading per request; a request beyond the script gets nothing
    // Copies of the requests in the order sent, for the tests to count and take apart.
    QList<QByteArray> requests;
    // The family number reported to the socket. Setting it to 0 plays a kernel without nl80211.
    int familyId = 0x1c;

    int family() override { return familyId; }
    int send(nl_msg *request) override
    {
        nlmsghdr *h = nlmsg_hdr(request);
        // Numbers requests 100, 101 and so on. This has to precede both the copy and the answers,
        // which repeat the number so that the socket can match them to its request.
        h->nlmsg_seq = uint32_t(100 + requests.size());
        requests << QByteArray(reinterpret_cast<const char *>(h), int(h->nlmsg_len));
        // The request is already in the list, so the first one sees a size of 1 and takes
        // script[0].
        if (requests.size() <= script.size())
            for (const Datagram &d : script[requests.size() - 1]) {
                // The answers of one Datagram are joined and arrive in a single receive().
                QByteArray bytes;
                for (const Answer &a : d)
                    bytes += answerBytes(a, h->nlmsg_seq);
                // Added behind what is still queued: datagrams left over from an earlier request
                // come out first.
                pending.push_back(bytes);
            }
        return 0;
    }
    int receive(std::vector<uint8_t> &datagram, int) override
    {
        // An empty queue is reported as a timeout at once, without waiting, so the time limit
        // passed in plays no part.
        if (pending.empty())
            return -ETIMEDOUT;
        datagram.assign(pending.front().begin(), pending.front().end());
        pending.pop_front();
        return 0;
    }

private:
    std::deque<QByteArray> pending;
};

// A scan entry named by the last byte of its BSSID. Without an age it is sent without one.
Answer entry(int last, int age = -1, bool interrupted = false)
{
    return {Answer::Bss, last, age, interrupted, false};
}
// The end of a dump, 0 for success. The interrupted mark can sit here even when no entry had it.
Answer done(int error = 0, bool interrupted = false)
{
    return {Answer::Done, error, -1, interrupted, false};
}

// Registers just the position of each case. The test looks up the rest in the same table, so the
// case structs need no registration with Qt's type system, and a failure is reported under the
// case's name.
template <typename T>
void addRows(const std::vector<T> &cases)
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

} // namespace

// Needed for the QList<Reading> column in scanDump_data. It has to stand outside a namespace and
// before the type is first used as test data.
Q_DECLARE_METATYPE(QList<Reading>)

class TestDaskelNl80211Parse : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
    void bss_data() { addRows(bssCases()); }
    void bss()
    {
        QFETCH(int, row);
        const BssCase &c = bssCases()[size_t(row)];
        Msg m = message(NL80211_CMD_NEW_SCAN_RESULTS, c.build);
        NlBss b;
        // The verdict is compared for good and bad rows alike; the fields are looked at only when
        // the message was to be accepted.
        QCOMPARE(nl_parse_bss(m.get(), b), c.ok);
        if (!c.ok)
            return;
        // Built from a range rather than a C string, because the address begins with a zero byte
        // that would otherwise end it.
        QCOMPARE(QByteArray::fromStdString(std::string(b.bssid.begin(), b.bssid.end())), AP);
        QCOMPARE(QByteArray::fromStdString(b.ssid), c.ssid);
        QCOMPARE(int(b.rates.size()), c.rateCount);
        // Compared as int so that a failure shows the two values.
        QCOMPARE(int(b.auth), int(c.auth));
        QCOMPARE(int(b.cipher), int(c.cipher));
        QCOMPARE(b.signal_dbm, c.signal);
        QCOMPARE(b.frequency_mhz, c.frequency);
        QCOMPARE(b.associated, c.associated);
        QCOMPARE(int(b.type()), int(c.type));
    }

    void security_data() { addRows(securityCases()); }
    // Each key management and cipher suite, read from a beacon and shown in the answers' bits.
    void security()
    {
        QFETCH(int, row);
        const SecurityCase &c = securityCases()[size_t(row)];
        // The row's elements follow the SSID and rates, so the parser has to walk past those to
        // reach them.
        Msg m = message(NL80211_CMD_NEW_SCAN_RESULTS, bssWith(c.capability, LAB_IES + c.ies));
        NlBss b;
        QVERIFY(nl_parse_bss(m.get(), b));
        QCOMPARE(int(b.auth), int(c.auth));
        QCOMPARE(int(b.cipher), int(c.cipher));
        // Checks the second step as well: the values just parsed are turned into the bits the
        // answers carry.
        QCOMPARE(vista_auth_bits(b.auth), c.authBits);
        QCOMPARE(vista_cipher_bits(b.cipher), c.cipherBits);
        // 0x0411 & 0x10 is 0x10, so privacy is expected; 0x0401 & 0x10 is 0. The bit is kept as
        // received even where an element decided the cipher.
        QCOMPARE(b.privacy(), c.capability & 0x10 ? true : false);
    }

    // On a multi-link association the kernel lists the station by the AP MLD's address; the
    // associated link's BSS names it, so RSSI and link speed are found.
    void stationOfAMultiLinkAssociation()
    {
        // Differs from AP, so looking the station up by BSSID cannot find it by chance.
        const QByteArray mld = QByteArray::fromHex("02aabbccdd00");
        // Makes the same associated entry with or without the multi-link attributes, so that these
        // are the only difference between link and single.
        auto associated = [&](bool withMld) {
            return message(NL80211_CMD_NEW_SCAN_RESULTS, bssWith(0x0411, LAB_IES, [=](nl_msg *m) {
                               nla_put_u32(m, NL80211_BSS_STATUS, NL80211_BSS_STATUS_ASSOCIATED);
                               if (withMld) {
                                   nla_put_u8(m, NL80211_BSS_MLO_LINK_ID, 1);
                                   put_bytes(m, NL80211_BSS_MLD_ADDR, mld);
                               }
                           }));
        };
        // Built by hand because stationMessage would use AP as the address, and here the station
        // has to carry the MLD address.
        Msg station = message(NL80211_CMD_NEW_STATION, [&](nl_msg *m) {
            nla_put_u32(m, NL80211_ATTR_IFINDEX, 3);
            put_bytes(m, NL80211_ATTR_MAC, mld);
            nlattr *n = nla_nest_start(m, NL80211_ATTR_STA_INFO);
            nla_put_u8(m, NL80211_STA_INFO_SIGNAL, uint8_t(-44));
            nla_nest_end(m, n);
        });
        NlStation s;
        QVERIFY(nl_parse_station(station.get(), s));
        NlBss link, single;
        Msg withMld = associated(true), without = associated(false);
        QVERIFY(nl_parse_bss(withMld.get(), link) && nl_parse_bss(without.get(), single));
        std::vector<NlStation> stations{s};
        const NlStation *found = nl_station_of(stations, link);
        QVERIFY(found);
        QCOMPARE(found->signal_dbm, -44);
        // The entry without an MLD address is looked up by its BSSID, and no station in the list
        // has that one.
        QVERIFY(!nl_station_of(stations, single));
        // Now the list holds the BSSID itself, and the same lookup succeeds.
        stations[0].mac = single.bssid;  // a single-link association: the station is the access point
        QVERIFY(nl_station_of(stations, single));
    }

    void bssRatesKeepTheirBasicBit()
    {
        Msg m = message(NL80211_CMD_NEW_SCAN_RESULTS, bssWith(0x0401, LAB_IES));
        NlBss b;
        QVERIFY(nl_parse_bss(m.get(), b));
        // The first four keep their high bit and the other eight stay without it, in the order the
        // two elements were sent.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.rates.data()), int(b.rates.size())),
                 QByteArray::fromHex("82848b960c1218243048606c"));
        QCOMPARE(b.capability, uint16_t(0x0401));
        QVERIFY(!b.privacy());
    }

    void interface_data() { addRows(interfaceCases()); }
    void interface()
    {
        QFETCH(int, row);
        const InterfaceCase &c = interfaceCases()[size_t(row)];
        Msg m = message(NL80211_CMD_NEW_INTERFACE, c.build);
        NlInterface i;
        QCOMPARE(nl_parse_interface(m.get(), i), c.ok);
        // A refused message leaves nothing to compare.
        if (!c.ok)
            return;
        QCOMPARE(i.ifindex, c.ifindex);
        QCOMPARE(QByteArray::fromStdString(i.name), c.ifname);
        QCOMPARE(i.wiphy, c.wiphy);
        QCOMPARE(QByteArray::fromStdString(i.ssid), c.ssid);
        QCOMPARE(i.frequency_mhz, c.frequency);
    }

    void wiphy_data() { addRows(wiphyCases()); }
    void wiphy()
    {
        QFETCH(int, row);
        const WiphyCase &c = wiphyCases()[size_t(row)];
        Msg m = message(NL80211_CMD_NEW_WIPHY, c.build);
        NlWiphy w;
        QCOMPARE(nl_parse_wiphy(m.get(), w), c.ok);
        if (c.ok)
            QVERIFY(w.phys() == c.phys);
    }

    // A split dump describes one radio in several messages; together they give its PHY types.
    void wiphySplitDumpMerges()
    {
        // Both parts carry radio number 0, as they describe the same radio: 2.4 GHz with HT here,
        // 5 GHz with VHT in the second.
        Msg first = message(NL80211_CMD_NEW_WIPHY, wiphyMessage(0, [](nl_msg *m) {
                                band(m, NL80211_BAND_2GHZ, B_RATES + G_RATES, true, false, false);
                            }));
        Msg second = message(NL80211_CMD_NEW_WIPHY, wiphyMessage(0, [](nl_msg *m) {
                                 band(m, NL80211_BAND_5GHZ, G_RATES, true, true, false);
                             }));
        NlWiphy a, b;
        QVERIFY(nl_parse_wiphy(first.get(), a) && nl_parse_wiphy(second.get(), b));
        // After the merge, a has Dsss, HrDsss and Erp from its own band and Ofdm and Vht from b;
        // Ht was in both and is listed once.
        a.merge(b);
        const std::vector<WlanPhy> all{WlanPhy::Dsss, WlanPhy::HrDsss, WlanPhy::Erp, WlanPhy::Ofdm, WlanPhy::Ht,
                                       WlanPhy::Vht};
        QVERIFY(a.phys() == all);
    }

    void station_data() { addRows(stationCases()); }
    void station()
    {
        QFETCH(int, row);
        const StationCase &c = stationCases()[size_t(row)];
        Msg m = message(NL80211_CMD_NEW_STATION, c.build);
        NlStation s;
        QCOMPARE(nl_parse_station(m.get(), s), c.ok);
        if (!c.ok)
            return;
        // Compared before the level, since a level of 0 means nothing without this flag.
        QCOMPARE(s.has_signal, c.hasSignal);
        QCOMPARE(s.signal_dbm, c.signal);
        QCOMPARE(s.tx_bitrate_100kbps, c.bitrate);
    }

    // The scan request names the wildcard SSID (one empty SSID): an active scan, which hidden
    // networks answer too. The kernel's acknowledgement or refusal is the result.
    void scanRequestIsActive_data()
    {
        // The value put in the kernel's error message, which triggerScan has to return unchanged;
        // 0 means the scan was accepted.
        QTest::addColumn<int>("answer");
        QTest::newRow("taken") << 0;
        QTest::newRow("busy") << -EBUSY;
        QTest::newRow("not allowed") << -EPERM;
    }
    void scanRequestIsActive()
    {
        QFETCH(int, answer);
        // The socket takes ownership two lines below. The plain pointer is kept to read the
        // recorded requests and is valid as long as the socket lives.
        auto *channel = new ScriptChannel;
        // The braces are, from the outside in, the script, one reading, one datagram and one
        // answer.
        channel->script = {{{{Answer::Error, answer}}}};
        Nl80211Socket socket{std::unique_ptr<NlChannel>(channel)};
        QCOMPARE(socket.triggerScan(3), answer);
        QCOMPARE(channel->requests.size(), 1);
        const QByteArray &r = channel->requests[0];
        auto *h = reinterpret_cast<const nlmsghdr *>(r.constData());
        // The message type is the family number the channel gave out, not a fixed constant of
        // nl80211.
        QCOMPARE(int(h->nlmsg_type), 0x1c);
        // The acknowledgement must be asked for, or the kernel would answer a failure but stay
        // silent on success. The dump bits must be clear, because a scan trigger is a single
        // command.
        QCOMPARE(h->nlmsg_flags & (NLM_F_ACK | NLM_F_DUMP), NLM_F_ACK);
        QCOMPARE(int(static_cast<const genlmsghdr *>(nlmsg_data(const_cast<nlmsghdr *>(h)))->cmd), int(NL80211_CMD_TRIGGER_SCAN));
        // Indexed by attribute type, hence one more than the highest type. Absent attributes are
        // null, and the others point into the recorded request.
        nlattr *tb[NL80211_ATTR_MAX + 1];
        QCOMPARE(genlmsg_parse(const_cast<nlmsghdr *>(h), 0, tb, NL80211_ATTR_MAX, nullptr), 0);
        QCOMPARE(nla_get_u32(tb[NL80211_ATTR_IFINDEX]), 3u);
        // Checked before the loop, which would otherwise walk a null attribute.
        QVERIFY2(tb[NL80211_ATTR_SCAN_SSIDS], "no SSID list: a passive scan");
        QList<int> lengths;
        nlattr *ssid;
        int rem;
        nla_for_each_nested(ssid, tb[NL80211_ATTR_SCAN_SSIDS], rem)
            lengths << nla_len(ssid);
        // Exactly one entry of length zero: an empty list would not name the wildcard, and a
        // longer name would ask for one network.
        QCOMPARE(lengths, QList<int>{0});
    }

    // Whole scan-result dumps: the list comes freshest first; the error that ended a dump is
    // the result; a dump marked interrupted is read once more.
    void scanDump_data()
    {
        QTest::addColumn<QList<Reading>>("script");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("order");  // the BSSIDs' last bytes
        QTest::addColumn<int>("requests");
        // Ages are 9000, 20, unknown, 20 and 0, so the order is 5, then 2 and 4, then 1, and 3
        // last. Entries 2 and 4 are equally old and keep the order they arrived in.
        QTest::newRow("freshest first, unknown ages last")
            << QList<Reading>{{{entry(1, 9000), entry(2, 20), entry(3), entry(4, 20), entry(5, 0), done()}}} << 0
            << QByteArray::fromHex("0502040103") << 1;
        QTest::newRow("over several datagrams")
            << QList<Reading>{{{entry(1, 30), entry(2, 10)}, {entry(3, 20)}, {done()}}} << 0
            << QByteArray::fromHex("020301") << 1;
        // The two entries came before the error, yet the expected list is empty: a failed dump
        // hands out no partial result.
        QTest::newRow("an error in the end message")
            << QList<Reading>{{{entry(1, 30), entry(2, 10), done(-ENODEV)}}} << -ENODEV << QByteArray() << 1;
        QTest::newRow("an error message") << QList<Reading>{{{{Answer::Error, -ENODEV}}}} << -ENODEV << QByteArray()
                                          << 1;
        // Entries 1 and 2 belong to the interrupted reading and must not show up beside those of
        // the second.
        QTest::newRow("interrupted, read again")
            << QList<Reading>{{{entry(1, 5, true), entry(2, 6, true), done(0, true)}},
                              {{entry(3, 7), entry(4, 1), done()}}}
            << 0 << QByteArray::fromHex("0403") << 2;
        // The entries carry no mark, so the end message's flags have to be checked too.
        QTest::newRow("interrupted only at its end, read again")
            << QList<Reading>{{{entry(1, 5), done(0, true)}}, {{entry(1, 5), entry(2, 1), done()}}} << 0
            << QByteArray::fromHex("0201") << 2;
        // The limit is one repeat: two requests are sent, then the result is -EAGAIN with an empty
        // list.
        QTest::newRow("interrupted twice is an error")
            << QList<Reading>{{{entry(1, 5, true), done(0, true)}}, {{entry(2, 1, true), done(0, true)}}} << -EAGAIN
            << QByteArray() << 2;
        // The stale end message comes first in the dump. Were it accepted, the reading would end
        // before entry 1; were the stale entry accepted, 09 would be in the list.
        QTest::newRow("answers to an earlier request are skipped")
            << QList<Reading>{{{{Answer::Bss, 9, 0, false, true}, {Answer::Done, 0, -1, false, true}},
                               {entry(1, 3), done()}}}
            << 0 << QByteArray::fromHex("01") << 1;
        // One entry arrives and then the queue is empty. Without an end message the dump is
        // incomplete, so the timeout is returned and the entry dropped.
        QTest::newRow("no end message in time") << QList<Reading>{{{entry(1, 3)}}} << -ETIMEDOUT << QByteArray() << 1;
    }
    void scanDump()
    {
        QFETCH(QList<Reading>, script);
        QFETCH(int, result);
        QFETCH(QByteArray, order);
        QFETCH(int, requests);
        auto *channel = new ScriptChannel;
        channel->script = script;
        Nl80211Socket socket{std::unique_ptr<NlChannel>(channel)};
        std::vector<NlBss> list;
        QCOMPARE(socket.scanResults(3, list), result);
        QByteArray got;
        for (const NlBss &b : list)
            got += char(b.bssid[5]);
        QCOMPARE(got.toHex(), order.toHex());
        QCOMPARE(channel->requests.size(), requests);
    }

    // nl80211 is looked up with each request while the kernel has none: a driver loaded
    // after the agent started is found.
    void familyLookedUpAgain()
    {
        auto *channel = new ScriptChannel;
        // Plays a kernel in which the driver is not loaded yet.
        channel->familyId = 0;
        channel->script = {{{done()}}};
        Nl80211Socket socket{std::unique_ptr<NlChannel>(channel)};
        std::vector<NlInterface> list;
        QVERIFY(!socket.hasNl80211());
        QCOMPARE(socket.interfaces(list), -ENODEV);
        // The missing family is noticed before anything is sent, so the script's only reading is
        // still unused for the call below.
        QCOMPARE(channel->requests.size(), 0);
        // Changed beneath the same socket object: the earlier failure must not have been
        // remembered.
        channel->familyId = 0x1c;
        QVERIFY(socket.hasNl80211());
        // The dump consists of its end message alone, which is a success with no interfaces, not
        // an error.
        QCOMPARE(socket.interfaces(list), 0);
        QCOMPARE(channel->requests.size(), 1);
    }

    // A message that is not generic netlink at all is refused by every parser.
    void notGenericNetlink()
    {
        // A netlink control message with neither a generic netlink header nor attributes. The
        // parsers have to notice this before they read a command or an attribute.
        Msg m(nlmsg_alloc_simple(NLMSG_DONE, 0), nlmsg_free);
        NlInterface i;
        NlWiphy w;
        NlStation s;
        NlBss b;
        QVERIFY(!nl_parse_interface(m.get(), i));
        QVERIFY(!nl_parse_wiphy(m.get(), w));
        QVERIFY(!nl_parse_station(m.get(), s));
        QVERIFY(!nl_parse_bss(m.get(), b));
    }
};

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDaskelNl80211Parse)
#include "tst_daskel_nl80211_parse.moc"
