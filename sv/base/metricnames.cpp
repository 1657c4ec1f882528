/*
 * Builds the list of metric names from the shared constants and hands out a reference to it.
 */
#include "metricnames.h"

const QStringList &metricNames()
{
    using namespace MetricName;
    // Filled on the first call and kept until exit, so the returned reference stays valid. A
    // constant added to the header must be added here too, at the same place in the order.
    static const QStringList names = {
        SignalStrength, Noise, Snr, CurrentCoChannelInterference, CoChannelInterference,
        PhyRate, EcosystemConnectedClientCount, EcosystemTraffic, EcosystemUpstreamTxRate,
        EcosystemUpstreamRxRate, EcosystemDownstreamTxRate, EcosystemDownstreamRxRate,
        UsedBssid, DownstreamDataGoodput, UpstreamDataGoodput, DownstreamTcpSpeedTestGoodput,
        UpstreamTcpSpeedTestGoodput, DownstreamUdpSpeedTestForwardingRate,
        UpstreamUdpSpeedTestForwardingRate, DownstreamDataForwardingRate,
        UpstreamDataForwardingRate, DownstreamDataPacketLoss, UpstreamDataPacketLoss,
        DownstreamDataJitter, UpstreamDataJitter, DownstreamVoiceMos, UpstreamVoiceMos,
        DownstreamVoicePacketLoss, UpstreamVoicePacketLoss, VideoMediaLossRate,
        VideoDelayFactor, VideoPacketLoss, VideoJitter,
    };
    return names;
}
