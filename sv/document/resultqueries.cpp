/*
 * Answers questions about a result: what a client measured, which access points it saw, and which
 * target and minimum grade a metric. Client queries look the name up in m_clients and fall back to
 * an empty or default answer for an unknown client. Grading settings come from the configuration,
 * by way of its ecosystem settings, its signal SLA or the traffic SLA that fits the client's host
 * type. Ecosystem queries go by tags instead of by client.
 */
#include "result.h"

#include "clientresult.h"
#include "config.h"
#include "cyclesearch.h"
#include "metricconfig.h"
#include "base/metricnames.h"
#include "signalsla.h"
#include "trafficsla.h"

namespace {

const QStringList ecosystemRateMetrics{
    MetricName::EcosystemTraffic, MetricName::EcosystemUpstreamTxRate, MetricName::EcosystemUpstreamRxRate,
    MetricName::EcosystemDownstreamTxRate, MetricName::EcosystemDownstreamRxRate};

// Metrics listed here are graded by a "UDP" data SLA; the list is matched by whole name, unlike
// the text searches for goodput, video and voice.
const QStringList udpDataMetrics{
    MetricName::DownstreamDataForwardingRate, MetricName::UpstreamDataForwardingRate,
    MetricName::DownstreamDataPacketLoss, MetricName::UpstreamDataPacketLoss,
    MetricName::DownstreamDataJitter, MetricName::UpstreamDataJitter,
    MetricName::DownstreamUdpSpeedTestForwardingRate,
    MetricName::UpstreamUdpSpeedTestForwardingRate};

// Co-channel interference is matched as part of the name, the others must match whole. A longer
// name that merely contains one of those is not a signal metric here.
bool isSignalMetric(const QString &metric)
{
    return metric == MetricName::SignalStrength || metric == MetricName::PhyRate
           || metric == MetricName::Noise || metric == MetricName::Snr
           || metric.contains(MetricName::CoChannelInterference);
}

// A name without "Upstream" counts as downstream, including one that states no direction.
QString directionOf(const QString &metric)
{
    return metric.contains(QLatin1String("Upstream")) ? QStringLiteral("Upstream")
                                                       : QStringLiteral("Downstream");
}

// The traffic SLA that grades an application metric of the host type, tried in order.
TrafficSla *trafficSlaOf(const Config *config, const QString &hostType, const QString &metric)
{
    const QString data = QStringLiteral("Data");
    if (metric.contains(QLatin1String("Goodput"))) {
        // A "Laptop" goodput metric with "Upstream" in its name looks for an "HTTP", "Upstream",
        // "Data" SLA. For a "Patient Monitor", or a name with "Speed Test", the protocol is "TCP".
        const bool http = hostType != QLatin1String("Patient Monitor")
                          && !metric.contains(QLatin1String("Speed Test"));
        const QString protocol = http ? QStringLiteral("HTTP") : QStringLiteral("TCP");
        // A missing SLA does not end the search: the name may still match one of the tests below.
        if (TrafficSla *sla = config->trafficSla(hostType, protocol, directionOf(metric), data))
            return sla;
    }
    if (udpDataMetrics.contains(metric)) {
        if (TrafficSla *sla = config->trafficSla(hostType, QStringLiteral("UDP"), directionOf(metric), data))
            return sla;
    }
    if (metric.contains(QLatin1String("Video"))) {
        if (TrafficSla *sla = config->trafficSla(hostType, QStringLiteral("RTP"),
                                                 QStringLiteral("Downstream"), QStringLiteral("Video")))
            return sla;
    }
    if (metric.contains(QLatin1String("Voice"))) {
        const QString voice = QStringLiteral("Voice");
        // Voice is looked up under the loopback directions, whatever direction the metric name
        // states; the downstream SLA wins when both exist.
        if (TrafficSla *sla = config->trafficSla(hostType, QStringLiteral("UDP"),
                                                 QStringLiteral("LoopbackDownstream"), voice))
            return sla;
        if (TrafficSla *sla = config->trafficSla(hostType, QStringLiteral("UDP"),
                                                 QStringLiteral("LoopbackUpstream"), voice))
            return sla;
    }
    return nullptr;
}

} // namespace

QString Result::serviceSet(const QString &client) const
{
    const ClientResult *entry = m_clients.value(client);
    return entry ? entry->serviceSet() : QString();
}

// An unknown client counts as a "Laptop", but metricConfig() does not use this fallback and gives
// such a client the default settings.
QString Result::hostType(const QString &client) const
{
    const ClientResult *entry = m_clients.value(client);
    return entry ? entry->hostType() : QStringLiteral("Laptop");
}

QStringList Result::metrics(const QString &client) const
{
    const ClientResult *entry = m_clients.value(client);
    return entry ? entry->metrics() : QStringList();
}

MeasurementList Result::clientMeasurements(const QString &client, const QString &metric,
                                           const QString &bssid) const
{
    const ClientResult *entry = m_clients.value(client);
    return entry ? entry->measurements(metric, bssid) : MeasurementList();
}

// The empty BSSID is passed because the metric is looked up for the client as a whole; the cycle
// then picks one element of that list.
const Measurement *Result::usedBssidAt(const QString &client, int cycle) const
{
    return findElementByCycle(clientMeasurements(client, MetricName::UsedBssid, QString()), cycle);
}

// The kept list holds the same pointers as the given one, in the same order; no measurement is
// copied.
MeasurementList Result::filterByUsedBssid(const MeasurementList &list, const QString &usedBssid)
{
    MeasurementList kept;
    for (Measurement *measurement : list) {
        if (measurement->usedBssid() == usedBssid)
            kept.append(measurement);
    }
    return kept;
}

QStringList Result::bssidsOfServiceSet(const QString &client, const QString &ssid) const
{
    const ClientResult *entry = m_clients.value(client);
    if (!entry)
        return {};
    QStringList bssids;
    for (const QString &bssid : entry->bssids()) {
        // A BSSID the client saw may have no access point record in this result; its SSID is then
        // unknown and it is left out.
        const AccessPoint *record = accessPoint(bssid);
        if (record && record->ssid() == ssid)
            bssids.append(bssid);
    }
    return bssids;
}

MetricConfig Result::metricConfig(const QString &client, const QString &metric) const
{
    // The order of the tests matters: ecosystem rates and signal metrics are settled before the
    // client is looked up, so they get their settings even for an unknown client.
    if (ecosystemRateMetrics.contains(metric))
        return m_config->ecosystemRateMetricConfig(metric);
    if (isSignalMetric(metric)) {
        // Without a signal SLA the metric goes on to the traffic SLAs and, if none fits, gets the
        // default settings.
        if (SignalSla *sla = m_config->signalSla())
            return sla->metricConfig(metric);
    }
    const ClientResult *entry = m_clients.value(client);
    if (!entry)
        return MetricConfig();
    if (TrafficSla *sla = trafficSlaOf(m_config, entry->hostType(), metric))
        return sla->metricConfig(metric);
    return MetricConfig();
}

MetricConfig Result::ecosystemMetricConfig(const QString &metric, const Measurement::Tags &tags) const
{
    if (metric == MetricName::EcosystemConnectedClientCount)
        return m_config->ecosystemGroupMetricConfig(tags);
    // Only the two upstream rates have settings here; the downstream rates and the total traffic
    // get the default, although metricConfig() asks the configuration for them as well.
    if (metric == MetricName::EcosystemUpstreamRxRate || metric == MetricName::EcosystemUpstreamTxRate)
        return m_config->ecosystemRateMetricConfig(metric);
    return MetricConfig();
}

MeasurementList Result::ecosystemMeasurements(const QString &metric, const Measurement::Tags &tags) const
{
    MeasurementList found;
    for (Measurement *measurement : m_measurements) {
        if (measurement->metric() == metric && matchesTags(measurement, tags))
            found.append(measurement);
    }
    return found;
}

// Each given tag must be present with an equal value. Further tags on the measurement do not
// matter, and an empty set of tags matches every measurement.
bool matchesTags(const Measurement *measurement, const Measurement::Tags &tags)
{
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        if (!measurement->hasTag(it.key()) || measurement->tag(it.key()) != it.value())
            return false;
    }
    return true;
}
