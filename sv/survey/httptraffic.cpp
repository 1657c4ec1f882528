/*
 * Measures how much data one TCP transfer delivers and reports it as a single goodput value. The
 * constructor sets defaults, small overrides tell the base class how to bind and which end sends,
 * and calculateMeasurement turns the counters of both ends into a bit rate. The direction sets the
 * roles of the two ends, the metric name and which end's counters are read.
 */
#include "httptraffic.h"

#include "engine/flowmanager.h"
#include "trafficmetrics.h"

#include "base/metricnames.h"
#include "base/trace.h"

#include <QMetaEnum>

static int traceLevel = 1;

HttpTraffic::HttpTraffic(QObject *parent) : Traffic(parent)
{
    // Defaults only: applySlaFlow in surveyplan.cpp later overwrites the ports, payload size,
    // rate, frame count and direction, but not the scheduler mode.
    setName(QStringLiteral("web HTTP"));
    setSurveyPort(10001);
    setStationaryPort(18180);
    setSchedulerMode(AmbFlowSetupRequest::VariableBitRate);
    setPayloadSize(1404);
    setRate(2500);
    setNumFrames(12500);
    setDirection(Downstream);
}

quint16 HttpTraffic::nextPortOffset(FlowManager &manager)
{
    return manager.nextTcpPortOffset();
}

AmbFlowSetupRequest::BindLevel HttpTraffic::bindLevel() const
{
    return AmbFlowSetupRequest::Tcp;
}

bool HttpTraffic::trafficModes(AmbFlowSetupRequest::TrafficMode &survey,
                               AmbFlowSetupRequest::TrafficMode &stationary) const
{
    switch (direction()) {
    case Upstream:
        survey = AmbFlowSetupRequest::Source;
        stationary = AmbFlowSetupRequest::Sink;
        return true;
    case Downstream:
        survey = AmbFlowSetupRequest::Sink;
        stationary = AmbFlowSetupRequest::Source;
        return true;
    default:
        SV_TRACE_DEBUG << objectName() << "Error: TCP traffic doesn't support Loopback mode";
        return false;
    }
}

QString HttpTraffic::giveUpNotice() const
{
    const QString key = QLatin1String(QMetaEnum::fromType<Direction>().valueToKey(direction()));
    return QStringLiteral("Failed to complete %1 %2 traffic -- %3").arg(key.toLower(), name(), stationaryName());
}

QString HttpTraffic::goodputMetric() const
{
    return direction() == Upstream ? MetricName::UpstreamDataGoodput : MetricName::DownstreamDataGoodput;
}

void HttpTraffic::calculateMeasurement(bool missing)
{
    if (!takeMeasurementTurn())
        return;
    const bool downstream = direction() == Downstream;
    // Bytes are counted where they arrive, but the time comes from the sending end: downstream,
    // bytes of the survey side over the time of the stationary side.
    const AmbStat receiver = downstream ? surveyStats() : stationaryStats();
    const AmbStat sender = downstream ? stationaryStats() : surveyStats();
    Quantity goodput(Quantity::BitsPerSecond);
    if (!missing) {
        if (receiver.rxDataBytes() == 0)
            onMissingMeasurement(QStringLiteral("Rx frame count is 0"));
        else
            goodput.setValue(TrafficMetrics::bitRate(double(receiver.rxDataBytes()), TrafficMetrics::elapsed(sender)));
    }
    // A missing or empty measurement is still emitted, with the unit but no value set.
    emitMeasurement(goodputMetric(), goodput);
}
