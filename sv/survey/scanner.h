#pragma once

#include "clienttask.h"

#include "base/bssidentry.h"
#include "document/accesspoint.h"
#include "document/measurement.h"

#include <QHash>

// Lets one WiFi survey client scan the air once per cycle: the signal strength of
// every BSS heard, the co-channel interference margin of every BSS of the client's
// own network, and each access point whenever its record changed.
class Scanner : public ClientTask
{
    Q_OBJECT
public:
    explicit Scanner(QObject *parent = nullptr);

signals:
    void addMeasurements(const MeasurementValues &measurements);
    void addAccessPoint(const AccessPoint &accessPoint);

protected:
    void onExecute() override;
    void onClientLost() override;

private slots:
    void onClientError();
    void onClientTimeout();
    void onIfInfoFinished();
    void onScanFinished(const BssidEntryValues &bssidEntries);
    void calcCoChannelInterference(const BssidEntryValues &bssidEntries);

private:
    Measurement measurement(const QString &metric, const Quantity &quantity) const;

    // The last record emitted per BSSID, for the whole assessment.
    QHash<QString, AccessPoint> m_accessPoints;
    bool m_scanning = false;
};
