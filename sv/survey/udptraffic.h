#pragma once

#include "traffic.h"

// The UDP family, and its data kind: forwarding rate, packet loss and jitter of one
// UDP stream in any direction, loopback included.
class UdpTraffic : public Traffic
{
    Q_OBJECT
public:
    explicit UdpTraffic(QObject *parent = nullptr);

protected slots:
    void calculateMeasurement(bool missing) override;

protected:
    quint16 nextPortOffset(FlowManager &manager) override;
    AmbFlowSetupRequest::BindLevel bindLevel() const override;
    bool trafficModes(AmbFlowSetupRequest::TrafficMode &survey,
                      AmbFlowSetupRequest::TrafficMode &stationary) const override;
    QString giveUpNotice() const override;

    // The stationary agent sources the stream (Downstream, LoopbackDownstream).
    bool stationarySends() const;
    AmbStat senderStats() const { return stationarySends() ? stationaryStats() : surveyStats(); }
    AmbStat receiverStats() const { return stationarySends() ? surveyStats() : stationaryStats(); }
    // Bits per second of the received packets, headers included.
    double forwardingRate() const;
};
