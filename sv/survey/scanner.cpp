/*
 * Runs one WiFi scan on a client and turns the list of heard BSSs into measurements. onExecute
 * asks for the interface data first, and that answer starts the scan; onScanFinished then emits
 * signal strengths and new or changed access points and passes the same list on for the
 * interference figures. The stored access points outlive a run and also supply the SSID of each
 * BSSID, so they must be updated before the interference step.
 */
#include "scanner.h"

#include "engine/client.h"

#include "base/metricnames.h"
#include "base/notice.h"

#include <QMap>

// The level a channel's strongest interferer starts from, and the floor added when
// nothing is heard above it.
static constexpr qreal NoInterferer = -100;
static constexpr qreal NoiseFloorMargin = 95;

Scanner::Scanner(QObject *parent) : ClientTask(parent)
{
}

void Scanner::onExecute()
{
    Client *live = client();
    if (!live) {
        failWithoutClient(QStringLiteral("Failed to scan - no response from Agent"));
        return;
    }
    // The object may run again on a later cycle, and a flag left true would keep the scan from
    // starting.
    m_scanning = false;
    listen(live, qOverload<const BssidEntryValues &>(&Client::updated), &Scanner::onScanFinished);
    listen(live, qOverload<const AmbClient &>(&Client::updated), &Scanner::onIfInfoFinished);
    listen(live, &Client::timeout, &Scanner::onClientTimeout);
    listen(live, &Client::error, &Scanner::onClientError);
    live->ifInfo();
}

// The interface answer is only a live check before the scan.
void Scanner::onIfInfoFinished()
{
    Client *live = client();
    // Interface updates can come again while the scan is on; only the first one may start it.
    if (m_scanning || !live)
        return;
    m_scanning = true;
    Info() << "Starting WiFi scan -- " << clientName();
    live->scan();
}

void Scanner::onClientError()
{
    stopListening();
    ::Error() << "Failed to scan, Daskel responded with an error -- " << clientName();
    setError();
}

void Scanner::onClientTimeout()
{
    stopListening();
    ::Error() << "Failed to scan, no response from Daskel -- " << clientName();
    setTimeout();
}

void Scanner::onClientLost()
{
    failWithoutClient(QStringLiteral("Failed to scan - no response from Agent"));
}

Measurement Scanner::measurement(const QString &metric, const Quantity &quantity) const
{
    Measurement m;
    m.setCycle(index());
    m.setMetric(metric);
    m.setPrimaryClient(clientName());
    m.setQuantity(quantity);
    return m;
}

void Scanner::onScanFinished(const BssidEntryValues &bssidEntries)
{
    stopListening();
    // Read once up front, so each strength of this scan names the same connected BSSID, or an
    // empty one when the client is gone.
    const QString usedBssid = client() ? client()->bssid() : QString();
    MeasurementValues strengths;
    for (const BssidEntry &entry : bssidEntries) {
        const AccessPoint accessPoint(entry, nullptr);
        Measurement m = measurement(MetricName::SignalStrength, Quantity(entry.rssi(), Quantity::RSSI));
        m.setBssid(entry.bssid());
        m.setUsedBssid(usedBssid);
        strengths << m;
        const auto known = m_accessPoints.constFind(entry.bssid());
        if (known == m_accessPoints.constEnd() || *known != accessPoint) {
            m_accessPoints.insert(entry.bssid(), accessPoint);
            emit addAccessPoint(accessPoint);
        }
    }
    if (!strengths.isEmpty()) {
        emit addMeasurements(strengths);
        calcCoChannelInterference(bssidEntries);
    }
    setComplete();
}

// Per channel, for each BSS of the client's own network, the margin of its signal over
// the strongest BSS of another access point on that channel. BSSIDs equal but for their
// last two characters belong to one access point.
void Scanner::calcCoChannelInterference(const BssidEntryValues &bssidEntries)
{
    struct Heard {
        QString bssid;
        qreal rssi;
    };
    QMap<quint32, QList<Heard>> channels;
    for (const BssidEntry &entry : bssidEntries) {
        QList<Heard> &heard = channels[entry.channel()];
        // A BSSID listed twice on one channel counts once, with the level of the later entry, so
        // it cannot yield doubled figures.
        auto same = std::find_if(heard.begin(), heard.end(), [&](const Heard &h) { return h.bssid == entry.bssid(); });
        if (same != heard.end())
            same->rssi = entry.rssi();
        else
            heard << Heard{entry.bssid(), entry.rssi()};
    }
    const QString ssid = clientSsid();
    MeasurementValues values;
    for (const QList<Heard> &heard : qAsConst(channels)) {
        for (const Heard &target : heard) {
            // Only BSSs of the client's own network are rated; those of other networks still count
            // as interferers below.
            if (m_accessPoints.value(target.bssid).ssid() != ssid)
                continue;
            // Two BSSIDs that differ only in a final 01 and 02 shorten to the same text and so do
            // not interfere with each other. qMin is needed because chopped must not be asked to
            // cut more than the text holds.
            const QString targetAp = target.bssid.chopped(qMin(2, target.bssid.size()));
            qreal strongest = NoInterferer;
            for (const Heard &other : heard) {
                // This also leaves out the target itself.
                if (other.bssid.chopped(qMin(2, other.bssid.size())) == targetAp)
                    continue;
                strongest = qMax(strongest, other.rssi);
                Measurement noise = measurement(MetricName::Noise, Quantity(target.rssi - other.rssi, Quantity::CCI));
                noise.setBssid(other.bssid);
                noise.setUsedBssid(target.bssid);
                values << noise;
            }
            // With others at -70 and -80, a target at -50 has a margin of 20; heard alone it gets
            // -50 + 95 = 45, as if the floor were at -95. Interferers at -100 or weaker leave the
            // start level in place and count as none.
            const qreal margin = strongest != NoInterferer ? target.rssi - strongest : target.rssi + NoiseFloorMargin;
            for (const QString &metric :
                 {MetricName::CurrentCoChannelInterference, MetricName::CoChannelInterference}) {
                Measurement cci = measurement(metric, Quantity(margin, Quantity::CCI));
                cci.setBssid(target.bssid);
                cci.setUsedBssid(target.bssid);
                values << cci;
            }
        }
    }
    if (!values.isEmpty())
        emit addMeasurements(values);
}
