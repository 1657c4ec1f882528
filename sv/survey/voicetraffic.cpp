/*
 * Scores one looped-back voice stream as two separate legs. The downstream leg compares the
 * stationary side's sent packets with the survey side's received ones, and the upstream leg does
 * the reverse. Each leg's receiver supplies the received count and the loss runs that rFactor()
 * needs, and mosFromRFactor() turns the rating into a score.
 */
#include "voicetraffic.h"

#include "trafficmetrics.h"

#include "base/metricnames.h"

VoiceTraffic::VoiceTraffic(QObject *parent) : UdpTraffic(parent)
{
    setName(QStringLiteral("voice UDP"));
    setSurveyPort(9987);
    setStationaryPort(9987);
    setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
    setPayloadSize(236);
    setRate(50);
    setNumFrames(250);
    setDirection(LoopbackDownstream);
}

VoiceTraffic::Codec VoiceTraffic::codecFromText(const QString &text)
{
    // The comparison is exact and case-sensitive, so "g729" or an empty text gives G711.
    if (text == QLatin1String("G723"))
        return G723;
    if (text == QLatin1String("G729"))
        return G729;
    return G711;
}

static TrafficMetrics::LossRuns lossRuns(const AmbStat &receiver)
{
    TrafficMetrics::LossRuns runs;
    // Index i holds the runs of i + 1 packets; rFactor() weights the entries by that position, so
    // the order matters.
    runs.run[0] = receiver.rx1PacketLossNumber();
    runs.run[1] = receiver.rx2PacketLossNumber();
    runs.run[2] = receiver.rx3PacketLossNumber();
    runs.run[3] = receiver.rx4PacketLossNumber();
    runs.run[4] = receiver.rx5PacketLossNumber();
    return runs;
}

// The two pairs are independent; the round trip and the jitter always come from the
// stationary side, which sources the stream and receives it back.
void VoiceTraffic::calculateMeasurement(bool missing)
{
    if (!takeMeasurementTurn())
        return;
    const AmbStat s = surveyStats();
    const AmbStat t = stationaryStats();
    Quantity downMos(Quantity::None);
    Quantity downLoss(Quantity::Percent);
    Quantity upMos(Quantity::None);
    Quantity upLoss(Quantity::Percent);
    if (!missing) {
        // An idle sender leaves only its own pair unset; the other leg is still computed.
        if (t.txDataPkts() == 0) {
            onMissingMeasurement(QStringLiteral("Tx frame count is 0"));
        } else {
            // 250 packets sent and 245 received are a loss of 2 percent.
            downLoss.setValue(TrafficMetrics::lossPercent(t.txDataPkts(), s.rxDataPkts()));
            // The codec is passed as its number, so the enum values must keep matching the cases
            // in codecRow().
            downMos.setValue(TrafficMetrics::mosFromRFactor(TrafficMetrics::rFactor(
                m_codec, s.rxDataPkts(), t.latencySum(), t.latencyCount(), t.jitter(), lossRuns(s))));
        }
        if (s.txDataPkts() == 0) {
            onMissingMeasurement(QStringLiteral("Tx frame count is 0"));
        } else {
            upLoss.setValue(TrafficMetrics::lossPercent(s.txDataPkts(), t.rxDataPkts()));
            // Differs from the downstream score only in the received count and the loss runs, both
            // now from the stationary side; the delay and jitter inputs are the same.
            upMos.setValue(TrafficMetrics::mosFromRFactor(TrafficMetrics::rFactor(
                m_codec, t.rxDataPkts(), t.latencySum(), t.latencyCount(), t.jitter(), lossRuns(t))));
        }
    }
    emitMeasurement(MetricName::DownstreamVoiceMos, downMos);
    emitMeasurement(MetricName::DownstreamVoicePacketLoss, downLoss);
    emitMeasurement(MetricName::UpstreamVoiceMos, upMos);
    emitMeasurement(MetricName::UpstreamVoicePacketLoss, upLoss);
}
