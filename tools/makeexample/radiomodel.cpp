/*
 * Turns a point of the floor into signal strengths and those into the text of the simulated
 * adapter. at() works out each access point's strength, sorts the audible ones, picks the
 * association and derives link speed and stalled share from it. The random generator and the last
 * BSSID carry over between calls, so a spot depends on the seed and on the points asked for before
 * it. describe() is static and only formats a finished Spot.
 */
#include "radiomodel.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

const char *const RadioModel::ssid = "clinic";

namespace {

constexpr double pathLossExponent = 2.8;
constexpr int wallLoss = 3;          // dB per wall
constexpr int quietest = -92;        // weaker access points are not heard
constexpr int roamMargin = 6;        // dB a BSS must be stronger to roam to it
constexpr quint32 snrOid = 0xFFE414A7u;  // the noise level of the survey adapter's driver

// The 802.11n rate (two streams, 20 MHz) the signal carries, in kbit/s.
int linkSpeedFor(int rssi)
{
    // Ordered from strong to weak, since the first threshold reached decides: -65 misses -60 and
    // -64, passes -67 and gives 117000.
    const std::pair<int, int> rates[] = {{-60, 144400}, {-64, 130000}, {-67, 117000}, {-70, 86700},
                                         {-73, 57800},  {-76, 28900},  {-79, 14400}};
    for (const auto &rate : rates)
        if (rssi >= rate.first)
            return rate.second;
    return 6500;
}

} // namespace

RadioModel::RadioModel(quint32 seed) : m_random(seed) {}

int RadioModel::fade()
{
    return int(std::lround(std::normal_distribution<double>(0, 1.5)(m_random)));
}

RadioModel::Spot RadioModel::at(const QPointF &point)
{
    Spot spot;
    for (const FloorPlan::AccessPoint &ap : FloorPlan::accessPoints()) {
        // Anything nearer than one metre counts as one metre, which keeps the logarithm from going
        // negative and raising the signal above powerAt1m.
        const double metres = std::max(1.0, QLineF(point, ap.position).length() / FloorPlan::pixelsPerMetre);
        // For example, -34 at one metre, heard from 10 m away through two walls, gives -34 - 28 -
        // 6 = -68 before fading.
        const int rssi = int(std::lround(ap.powerAt1m - 10 * pathLossExponent * std::log10(metres)))
                         - wallLoss * FloorPlan::wallsBetween(point, ap.position) + fade();
        if (rssi >= quietest)
            spot.heard << Heard{ap, rssi};
    }
    std::stable_sort(spot.heard.begin(), spot.heard.end(),
                     [](const Heard &a, const Heard &b) { return a.rssi > b.rssi; });

    int current = -1;
    int strongest = -1;
    for (int i = 0; i < spot.heard.size(); ++i) {
        if (spot.heard.at(i).accessPoint.ssid != QLatin1String(ssid))
            continue;
        // The list is sorted by now, so the first BSS of the network is also its strongest.
        if (strongest < 0)
            strongest = i;
        if (spot.heard.at(i).accessPoint.bssid == m_bssid)
            current = i;
    }
    // With the current BSS at -66, a rival at -61 is 5 dB stronger and is ignored, while one at
    // -60 reaches the margin and wins. If no BSS of the network is heard, strongest is still -1
    // and the spot has no association.
    spot.associated = current >= 0 && spot.heard.at(strongest).rssi - spot.heard.at(current).rssi < roamMargin
                          ? current
                          : strongest;
    // Kept for the next call. After a spot without the network it is empty, so the next
    // association simply goes to the strongest BSS.
    m_bssid = spot.associated >= 0 ? spot.heard.at(spot.associated).accessPoint.bssid : QString();

    spot.noise = -93 + std::uniform_int_distribution<int>(-2, 2)(m_random);
    const int rssi = spot.associated >= 0 ? spot.heard.at(spot.associated).rssi : quietest;
    spot.linkKbps = linkSpeedFor(rssi);
    // Nothing stalls at -58 or better; -68 gives 10 / 25 = 0.4, and from about -75 down the cap of
    // 0.7 holds.
    spot.stalledShare = std::clamp((-58.0 - rssi) / 25.0, 0.0, 0.7);
    return spot;
}

QByteArray RadioModel::describe(const Spot &spot, const QByteArray &address)
{
    QByteArray text = "[adapter wlsurvey0]\n"
                      "description = Linksys Dual Band Wireless-N Notebook Adapter\n"
                      "mac = 02:00:00:00:50:02\nipv4 = " + address + "\nphy = b,g,n\n"
                      "link-speed = " + QByteArray::number(spot.linkKbps) + "\n";
    if (spot.associated >= 0) {
        const Heard &joined = spot.heard.at(spot.associated);
        text += "ssid = " + QByteArray(ssid) + "\nbssid = " + joined.accessPoint.bssid.toLatin1()
                + "\nrssi = " + QByteArray::number(joined.rssi) + "\nauth = wpa2-psk\ncipher = ccmp\nstate = connected\n";
    }
    // Written with or without an association, unlike the connection lines above.
    text += "oid " + QByteArray::number(snrOid) + " = int:" + QByteArray::number(spot.noise) + "\n";
    for (const Heard &heard : spot.heard) {
        // Goes by the name alone: each BSS of the survey's own network is marked as secured, any
        // other as not.
        const bool secured = heard.accessPoint.ssid == QLatin1String(ssid);
        text += "bss ssid=" + heard.accessPoint.ssid.toLatin1() + " bssid=" + heard.accessPoint.bssid.toLatin1()
                + " rssi=" + QByteArray::number(heard.rssi) + " freq=" + QByteArray::number(heard.accessPoint.frequencyKhz)
                + (secured ? " cap=0x0011\n" : " cap=0x0001\n");
    }
    return text;
}
