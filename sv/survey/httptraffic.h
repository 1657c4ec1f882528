#pragma once

#include "traffic.h"

// The TCP family, and its web (HTTP) kind: the goodput of one TCP transfer, upstream
// or downstream. Loopback directions are refused.
class HttpTraffic : public Traffic
{
    Q_OBJECT
public:
    explicit HttpTraffic(QObject *parent = nullptr);

protected slots:
    void calculateMeasurement(bool missing) override;

protected:
    quint16 nextPortOffset(FlowManager &manager) override;
    AmbFlowSetupRequest::BindLevel bindLevel() const override;
    bool trafficModes(AmbFlowSetupRequest::TrafficMode &survey,
                      AmbFlowSetupRequest::TrafficMode &stationary) const override;
    QString giveUpNotice() const override;
    virtual QString goodputMetric() const;
};
