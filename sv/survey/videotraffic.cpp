/*
 * Computes the four video metrics by comparing what the stationary agent sent with what the survey
 * agent received. Unlike its base class it doesn't consult the direction, so senderStats() and
 * receiverStats() are not used here. All four quantities are emitted once the turn is taken, set
 * or not.
 */
#include "videotraffic.h"

#include "trafficmetrics.h"

#include "base/metricnames.h"

VideoTraffic::VideoTraffic(QObject *parent) : UdpTraffic(parent)
{
    setName(QStringLiteral("video RTP"));
    setSurveyPort(3155);
    setStationaryPort(3155);
    setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
    setPayloadSize(1270);
    setRate(180);
    setNumFrames(900);
    setDirection(Downstream);
}

// Whatever the direction, the stationary side is read as the sender.
void VideoTraffic::calculateMeasurement(bool missing)
{
    if (!takeMeasurementTurn())
        return;
    const AmbStat t = stationaryStats();
    const AmbStat s = surveyStats();
    Quantity delayFactor(Quantity::Seconds);
    Quantity mediaLossRate(Quantity::PacketsPerSecond);
    Quantity loss(Quantity::Percent);
    Quantity jitter(Quantity::Seconds);
    if (!missing) {
        // Nothing sent means nothing to compare, so all four quantities stay unset.
        if (t.txDataPkts() == 0) {
            onMissingMeasurement(QStringLiteral("Tx frame count is 0"));
        } else {
            // The agent gives the delay factor in ms and the jitter in µs.
            delayFactor.setValue(double(s.delayFactor()) / 1000);
            const quint64 elapsed = TrafficMetrics::elapsed(t);
            // Lost packets per second of the sender's time on air: 900 sent and 882 received over
            // 5 s give 18 / 5 = 3.6. The two conditions keep the unsigned difference from wrapping
            // and the divisor from being zero; either failing gives a rate of 0.
            mediaLossRate.setValue(t.txDataPkts() >= s.rxDataPkts() && elapsed != 0
                                       ? double(t.txDataPkts() - s.rxDataPkts()) / (double(elapsed) / 1e9)
                                       : 0.0);
            loss.setValue(TrafficMetrics::lossPercent(t.txDataPkts(), s.rxDataPkts()));
            jitter.setValue(double(s.jitter()) / 1e6);
        }
    }
    emitMeasurement(MetricName::VideoDelayFactor, delayFactor);
    emitMeasurement(MetricName::VideoMediaLossRate, mediaLossRate);
    emitMeasurement(MetricName::VideoPacketLoss, loss);
    emitMeasurement(MetricName::VideoJitter, jitter);
}
