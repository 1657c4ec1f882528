/*
 * Translates internal metric names into the texts shown to users through one fixed table, built on
 * the first call and only read after that.
 */
#include "metricdisplayname.h"

#include "metricnames.h"

#include <QHash>

QString metricDisplayName(const QString &metricName)
{
    // The texts are not unique: both voice packet loss metrics read "Voice Packet Loss
    // (information only)", so a display name cannot be mapped back to its metric.
    static const QHash<QString, QString> names = {
        {MetricName::DownstreamDataGoodput, "Web HTTP Download Goodput"},
        {MetricName::UpstreamDataGoodput, "Web HTTP Upload Goodput"},
        {MetricName::DownstreamTcpSpeedTestGoodput, "Downstream Speed Test - TCP Goodput"},
        {MetricName::UpstreamTcpSpeedTestGoodput, "Upstream Speed Test - TCP Goodput"},
        {MetricName::DownstreamUdpSpeedTestForwardingRate, "Downstream Speed Test - UDP Forwarding Rate"},
        {MetricName::UpstreamUdpSpeedTestForwardingRate, "Upstream Speed Test - UDP Forwarding Rate"},
        {MetricName::DownstreamDataForwardingRate, "Downstream UDP Forwarding Rate"},
        {MetricName::UpstreamDataForwardingRate, "Upstream UDP Forwarding Rate"},
        {MetricName::DownstreamDataPacketLoss, "Downstream Data Loss"},
        {MetricName::UpstreamDataPacketLoss, "Upstream Data Loss"},
        {MetricName::DownstreamVoiceMos, "Downstream Voice MOS"},
        {MetricName::UpstreamVoiceMos, "Upstream Voice MOS"},
        {MetricName::DownstreamVoicePacketLoss, "Voice Packet Loss (information only)"},
        {MetricName::UpstreamVoicePacketLoss, "Voice Packet Loss (information only)"},
        {MetricName::VideoPacketLoss, "Video Packet Loss (information only)"},
        {MetricName::VideoJitter, "Video Jitter (information only)"},
    };
    // A metric without an entry comes back under its own name, so a metric missing from the table
    // still gets a label.
    return names.value(metricName, metricName);
}
