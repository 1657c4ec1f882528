/*
 * Derives the test flow of a traffic SLA from its protocol, application, direction and packet
 * settings. Data flows take their packet rate from the target rate, while video and voice use
 * fixed ports and rates. A combination that fits none of these keeps the ports 0.
 */
#include "slaflow.h"

#include "base/mt19937.h"
#include "slanumbers.h"
#include "trafficsla.h"

#include <cmath>
#include <limits>

// The factor 2 counts both directions: 50 packets per second for 5 seconds make 500 frames.
SlaFlow::SlaFlow(quint16 sourcePort, quint16 destinationPort, quint32 payload, qint32 payloadSize,
                 quint32 packetRate, quint32 duration, const QString &direction, quint8 dscp)
    : direction(direction), dscp(dscp), sourcePort(sourcePort), destinationPort(destinationPort),
      payload(payload), payloadSize(payloadSize), packetRate(packetRate),
      numFrames(2 * packetRate * duration), duration(duration)
{
}

namespace {

const quint32 flowDuration = 5;
// The agent's header and trailer around each packet's payload.
const int agentFraming = 56;
// The highest rate whose frame count still fits 32 bits.
const quint32 maxPacketRate = std::numeric_limits<quint32>::max() / (2 * flowDuration);

const quint16 dataUpstreamSourcePort = 42222;
const quint16 dataUpstreamDestinationPort = 18180;
const quint16 dataDownstreamSourcePort = 45555;
const quint16 dataDownstreamDestinationPort = 18190;
const quint16 videoPort = 3155;
const quint32 videoPacketRate = 180;
const quint16 voicePort = 9987;
const quint32 voicePacketRate = 50;
const quint32 g723PacketRate = 33;

// Packets per second that carry the target rate (Mbit/s) in packets of the given
// size, any fraction counting as one more packet; 0 for sizes or rates that make
// no sense.
quint32 packetRateFor(const QString &targetRate, const QString &packetSize)
{
    const double bytes = slaNumber(packetSize);
    if (bytes <= 0)
        return 0;
    // 10 Mbit/s in packets of 1500 bytes is 10000000 / 12000 = 833.3, so 834 packets per second.
    const double rate = std::ceil(slaNumber(targetRate) * 1000000 / (bytes * 8));
    // Written as a negation so that a NaN is caught too.
    if (!(rate > 0))
        return 0;
    // The limit is tested before the cast, since converting a double that does not fit the integer
    // type is undefined.
    return rate >= maxPacketRate ? maxPacketRate : quint32(rate);
}

} // namespace

SlaFlow TrafficSla::flowSpec(bool randomPort) const
{
    const QString protocol = this->protocol();
    const QString application = this->application();
    quint32 rate = packetRateFor(targetRate(), packetSize());
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;

    const bool udp = protocol == QLatin1String("UDP");
    const bool isData = protocol == QLatin1String("HTTP") || protocol == QLatin1String("TCP")
                        || (udp && application == QLatin1String("Data"));
    if (isData) {
        const bool upstream = direction() == QLatin1String("Upstream");
        // A random port replaces only the source port of data flows; the destination stays fixed,
        // and video and voice ignore the flag.
        sourcePort = randomPort ? quint16(randomFlowPort())
                     : upstream ? dataUpstreamSourcePort
                                : dataDownstreamSourcePort;
        destinationPort = upstream ? dataUpstreamDestinationPort : dataDownstreamDestinationPort;
    } else if (protocol == QLatin1String("RTP")) {
        sourcePort = destinationPort = videoPort;
        rate = videoPacketRate;
    } else if (udp && application == QLatin1String("Voice")) {
        sourcePort = destinationPort = voicePort;
        rate = codec() == QLatin1String("G723") ? g723PacketRate : voicePacketRate;
    }

    // A packet size of 1500 leaves 1444 bytes of payload; sizes below 56 give 0 instead of a
    // negative number.
    const int payloadSize = qMax(0, slaInteger(packetSize()) - agentFraming);
    const auto dscp = quint8(slaInteger(this->dscp()));
    return SlaFlow(sourcePort, destinationPort, 0, payloadSize, rate, flowDuration, direction(),
                   dscp);
}
