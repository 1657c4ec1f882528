/*
 * Runs as its HTTP base class does, changing only the task's name and the direction-dependent
 * metric that names its goodput.
 */
#include "tcpspeedtraffic.h"

#include "base/metricnames.h"

TcpSpeedTraffic::TcpSpeedTraffic(QObject *parent) : HttpTraffic(parent)
{
    setName(QStringLiteral("TCP speed test"));
}

QString TcpSpeedTraffic::goodputMetric() const
{
    return direction() == Upstream ? MetricName::UpstreamTcpSpeedTestGoodput
                                   : MetricName::DownstreamTcpSpeedTestGoodput;
}
