#pragma once

#include <QLatin1String>
#include <QStringList>

// The names by which measurements, SLAs, maps, reports and exports refer to what
// was measured. They are compared exactly and case-sensitively.
namespace MetricName {
constexpr QLatin1String SignalStrength("Signal Strength");
constexpr QLatin1String Noise("Noise");
constexpr QLatin1String Snr("SNR");
constexpr QLatin1String CurrentCoChannelInterference("Current Co-Channel Interference");
constexpr QLatin1String CoChannelInterference("Co-Channel Interference");
constexpr QLatin1String PhyRate("PHY Rate");
constexpr QLatin1String EcosystemConnectedClientCount("Ecosystem Connected Client Count");
constexpr QLatin1String EcosystemTraffic("Ecosystem Traffic");
constexpr QLatin1String EcosystemUpstreamTxRate("Ecosystem Upstream Tx Rate");
constexpr QLatin1String EcosystemUpstreamRxRate("Ecosystem Upstream Rx Rate");
constexpr QLatin1String EcosystemDownstreamTxRate("Ecosystem Downstream Tx Rate");
constexpr QLatin1String EcosystemDownstreamRxRate("Ecosystem Downstream Rx Rate");
constexpr QLatin1String UsedBssid("Used Bssid");
constexpr QLatin1String DownstreamDataGoodput("Downstream Data Goodput");
constexpr QLatin1String UpstreamDataGoodput("Upstream Data Goodput");
constexpr QLatin1String DownstreamTcpSpeedTestGoodput("Downstream TCP Speed Test Goodput");
constexpr QLatin1String UpstreamTcpSpeedTestGoodput("Upstream TCP Speed Test Goodput");
constexpr QLatin1String DownstreamUdpSpeedTestForwardingRate("Downstream UDP Speed Test Forwarding Rate");
constexpr QLatin1String UpstreamUdpSpeedTestForwardingRate("Upstream UDP Speed Test Forwarding Rate");
constexpr QLatin1String DownstreamDataForwardingRate("Downstream Data Forwarding Rate");
constexpr QLatin1String UpstreamDataForwardingRate("Upstream Data Forwarding Rate");
constexpr QLatin1String DownstreamDataPacketLoss("Downstream Data Packet Loss");
constexpr QLatin1String UpstreamDataPacketLoss("Upstream Data Packet Loss");
constexpr QLatin1String DownstreamDataJitter("Downstream Data Jitter");
constexpr QLatin1String UpstreamDataJitter("Upstream Data Jitter");
constexpr QLatin1String DownstreamVoiceMos("Downstream Voice MOS");
constexpr QLatin1String UpstreamVoiceMos("Upstream Voice MOS");
constexpr QLatin1String DownstreamVoicePacketLoss("Downstream Voice Packet Loss");
constexpr QLatin1String UpstreamVoicePacketLoss("Upstream Voice Packet Loss");
constexpr QLatin1String VideoMediaLossRate("Video Media Loss Rate");
constexpr QLatin1String VideoDelayFactor("Video Delay Factor");
constexpr QLatin1String VideoPacketLoss("Video Packet Loss");
constexpr QLatin1String VideoJitter("Video Jitter");
} // namespace MetricName

// All 33 metric names, in the order above.
const QStringList &metricNames();
