#pragma once

#include "httptraffic.h"

// The TCP speed test: the TCP family's goodput under the speed-test names.
class TcpSpeedTraffic : public HttpTraffic
{
    Q_OBJECT
public:
    explicit TcpSpeedTraffic(QObject *parent = nullptr);

protected:
    QString goodputMetric() const override;
};
