/*
 * Gives each metric name a single definition as a constant and declares a function that lists
 * them. The constants are inline, so all files including the header share the same QString objects
 * and no source file has to define them. Because the texts serve as keys, rewording one breaks the
 * match with whatever still holds the old text.
 */
#pragma once

#include <QString>
#include <QStringList>

// The names by which measurements, SLAs, maps, reports and exports refer to what
// was measured. They are compared exactly and case-sensitively. Every use names
// the constant, never the text. Static data defined after this header in a file
// may use them: inline variables are initialised before it.
namespace MetricName {
// QStringLiteral lays the text out at compile time, so setting up these constants copies no
// characters.
inline const QString SignalStrength = QStringLiteral("Signal Strength");
inline const QString Noise = QStringLiteral("Noise");
// The text is in capitals although the constant is not; "Snr" would match nothing.
inline const QString Snr = QStringLiteral("SNR");
// This text ends with the whole of the next one, so a suffix or substring test for "Co-Channel
// Interference" would hit both. Only equality tells them apart.
inline const QString CurrentCoChannelInterference = QStringLiteral("Current Co-Channel Interference");
inline const QString CoChannelInterference = QStringLiteral("Co-Channel Interference");
inline const QString PhyRate = QStringLiteral("PHY Rate");
inline const QString EcosystemConnectedClientCount = QStringLiteral("Ecosystem Connected Client Count");
inline const QString EcosystemTraffic = QStringLiteral("Ecosystem Traffic");
inline const QString EcosystemUpstreamTxRate = QStringLiteral("Ecosystem Upstream Tx Rate");
inline const QString EcosystemUpstreamRxRate = QStringLiteral("Ecosystem Upstream Rx Rate");
inline const QString EcosystemDownstreamTxRate = QStringLiteral("Ecosystem Downstream Tx Rate");
inline const QString EcosystemDownstreamRxRate = QStringLiteral("Ecosystem Downstream Rx Rate");
inline const QString UsedBssid = QStringLiteral("Used Bssid");
inline const QString DownstreamDataGoodput = QStringLiteral("Downstream Data Goodput");
inline const QString UpstreamDataGoodput = QStringLiteral("Upstream Data Goodput");
inline const QString DownstreamTcpSpeedTestGoodput = QStringLiteral("Downstream TCP Speed Test Goodput");
inline const QString UpstreamTcpSpeedTestGoodput = QStringLiteral("Upstream TCP Speed Test Goodput");
// The UDP speed tests go by forwarding rate and the TCP ones by goodput, so swapping the protocol
// in one text does not give the other.
inline const QString DownstreamUdpSpeedTestForwardingRate = QStringLiteral("Downstream UDP Speed Test Forwarding Rate");
inline const QString UpstreamUdpSpeedTestForwardingRate = QStringLiteral("Upstream UDP Speed Test Forwarding Rate");
inline const QString DownstreamDataForwardingRate = QStringLiteral("Downstream Data Forwarding Rate");
inline const QString UpstreamDataForwardingRate = QStringLiteral("Upstream Data Forwarding Rate");
inline const QString DownstreamDataPacketLoss = QStringLiteral("Downstream Data Packet Loss");
inline const QString UpstreamDataPacketLoss = QStringLiteral("Upstream Data Packet Loss");
inline const QString DownstreamDataJitter = QStringLiteral("Downstream Data Jitter");
inline const QString UpstreamDataJitter = QStringLiteral("Upstream Data Jitter");
inline const QString DownstreamVoiceMos = QStringLiteral("Downstream Voice MOS");
inline const QString UpstreamVoiceMos = QStringLiteral("Upstream Voice MOS");
inline const QString DownstreamVoicePacketLoss = QStringLiteral("Downstream Voice Packet Loss");
inline const QString UpstreamVoicePacketLoss = QStringLiteral("Upstream Voice Packet Loss");
// The video names carry no direction, so code that pairs "Downstream" with "Upstream" finds no
// partner for them.
inline const QString VideoMediaLossRate = QStringLiteral("Video Media Loss Rate");
inline const QString VideoDelayFactor = QStringLiteral("Video Delay Factor");
inline const QString VideoPacketLoss = QStringLiteral("Video Packet Loss");
inline const QString VideoJitter = QStringLiteral("Video Jitter");
} // namespace MetricName

// All 33 metric names, in the order above.
const QStringList &metricNames();
