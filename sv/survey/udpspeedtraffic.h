#pragma once

#include "udptraffic.h"

// The UDP speed test: the forwarding rate of a full-rate UDP stream.
class UdpSpeedTraffic : public UdpTraffic
{
    Q_OBJECT
public:
    explicit UdpSpeedTraffic(QObject *parent = nullptr);

protected slots:
    void calculateMeasurement(bool missing) override;
};
