#pragma once

#include "udptraffic.h"

// Video over RTP: the media delivery index (delay factor and media loss rate), packet
// loss and jitter of a constant-rate stream from the stationary agent.
class VideoTraffic : public UdpTraffic
{
    Q_OBJECT
public:
    explicit VideoTraffic(QObject *parent = nullptr);

protected slots:
    void calculateMeasurement(bool missing) override;
};
