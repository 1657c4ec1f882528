/*
 * Measures a single quantity, the forwarding rate, and takes the flow roles, the choice of sender
 * and the rate arithmetic from UdpTraffic.
 */
#include "udpspeedtraffic.h"

#include "base/metricnames.h"

UdpSpeedTraffic::UdpSpeedTraffic(QObject *parent) : UdpTraffic(parent)
{
    setName(QStringLiteral("UDP speed test"));
    setSurveyPort(10001);
    setStationaryPort(18180);
    setSchedulerMode(AmbFlowSetupRequest::VariableBitRate);
    setPayloadSize(1404);
    setRate(2500);
    setNumFrames(12500);
    setDirection(Downstream);
}

void UdpSpeedTraffic::calculateMeasurement(bool missing)
{
    if (!takeMeasurementTurn())
        return;
    // Emitted below even when it was never set, so a missing measurement still yields its metric.
    Quantity rate(Quantity::BitsPerSecond);
    if (!missing) {
        if (senderStats().txDataPkts() == 0)
            onMissingMeasurement(QStringLiteral("Tx frame count is 0"));
        else
            rate.setValue(forwardingRate());
    }
    // Both loopback directions are emitted under the downstream name.
    emitMeasurement(direction() == Upstream ? MetricName::UpstreamUdpSpeedTestForwardingRate
                                            : MetricName::DownstreamUdpSpeedTestForwardingRate,
                    rate);
}
