/*
 * Gives a UDP flow its roles and ports and computes its results from the two agents' records. The
 * direction drives everything: trafficModes() assigns the roles, and stationarySends() picks the
 * record read as the sender's, so the two must agree. Derived kinds replace the defaults and
 * calculateMeasurement() and can reuse the rest.
 */
#include "udptraffic.h"

#include "engine/flowmanager.h"
#include "trafficmetrics.h"

#include "base/metricnames.h"

// The bytes of the packet that the payload size leaves out.
static constexpr quint32 PacketOverhead = 56;

UdpTraffic::UdpTraffic(QObject *parent) : Traffic(parent)
{
    setName(QStringLiteral("data"));
    setSurveyPort(10001);
    setStationaryPort(18180);
    setSchedulerMode(AmbFlowSetupRequest::VariableBitRate);
    setPayloadSize(276);
    setRate(10);
    setNumFrames(50);
    setDirection(Upstream);
}

quint16 UdpTraffic::nextPortOffset(FlowManager &manager)
{
    return manager.nextUdpPortOffset();
}

AmbFlowSetupRequest::BindLevel UdpTraffic::bindLevel() const
{
    return AmbFlowSetupRequest::Udp;
}

bool UdpTraffic::trafficModes(AmbFlowSetupRequest::TrafficMode &survey,
                              AmbFlowSetupRequest::TrafficMode &stationary) const
{
    // One side is the Source in each case, and it is the stationary one exactly where
    // stationarySends() is true. A new direction has to be added in both places.
    switch (direction()) {
    case Upstream:
        survey = AmbFlowSetupRequest::Source;
        stationary = AmbFlowSetupRequest::Sink;
        break;
    case Downstream:
        survey = AmbFlowSetupRequest::Sink;
        stationary = AmbFlowSetupRequest::Source;
        break;
    case LoopbackUpstream:
        survey = AmbFlowSetupRequest::Source;
        stationary = AmbFlowSetupRequest::Loopback;
        break;
    case LoopbackDownstream:
        survey = AmbFlowSetupRequest::Loopback;
        stationary = AmbFlowSetupRequest::Source;
        break;
    }
    return true;
}

bool UdpTraffic::stationarySends() const
{
    return direction() == Downstream || direction() == LoopbackDownstream;
}

QString UdpTraffic::giveUpNotice() const
{
    // The last argument names the side that sends the stream.
    return QStringLiteral("Failed to complete %1%2 traffic -- %3")
        .arg(directionText(), name(), stationarySends() ? stationaryName() : surveyName());
}

double UdpTraffic::forwardingRate() const
{
    // Counts what arrived but divides by the sender's time on air. With a payload of 276, 50
    // received packets are 332 * 50 = 16,600 bytes; over 5 s that is 26,560 bits per second.
    const double bytes = double(payloadSize() + PacketOverhead) * double(receiverStats().rxDataPkts());
    return TrafficMetrics::bitRate(bytes, TrafficMetrics::elapsed(senderStats()));
}

void UdpTraffic::calculateMeasurement(bool missing)
{
    // Without the turn nothing is read or emitted.
    if (!takeMeasurementTurn())
        return;
    const AmbStat sender = senderStats();
    const AmbStat receiver = receiverStats();
    Quantity rate(Quantity::BitsPerSecond);
    Quantity loss(Quantity::Percent);
    Quantity jitter(Quantity::Seconds);
    if (!missing) {
        // With nothing sent the three quantities stay unset, but they are still emitted below.
        if (sender.txDataPkts() == 0) {
            onMissingMeasurement(QStringLiteral("Tx frame count is 0"));
        } else {
            rate.setValue(forwardingRate());
            loss.setValue(TrafficMetrics::lossPercent(sender.txDataPkts(), receiver.rxDataPkts()));
            // Not the same choice as receiverStats(): for LoopbackUpstream that is the stationary
            // side, while the jitter is read from the survey side, which sources the stream.
            const AmbStat &measured = direction() == Upstream ? stationaryStats() : surveyStats();
            // Microseconds to seconds: 1500 becomes 0.0015.
            jitter.setValue(double(measured.jitter()) / 1e6);
        }
    }
    // Only plain Upstream uses the upstream names; both loopback directions go under the
    // downstream ones.
    const bool upstream = direction() == Upstream;
    emitMeasurement(upstream ? MetricName::UpstreamDataForwardingRate : MetricName::DownstreamDataForwardingRate, rate);
    emitMeasurement(upstream ? MetricName::UpstreamDataPacketLoss : MetricName::DownstreamDataPacketLoss, loss);
    emitMeasurement(upstream ? MetricName::UpstreamDataJitter : MetricName::DownstreamDataJitter, jitter);
}
