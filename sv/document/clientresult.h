#pragma once

#include "measurement.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The index of one client's measurements inside an assessment: by metric, and by
// metric and BSSID. It never owns the measurements. Lists keep the order in which
// metrics and BSSIDs first arrived.
class ClientResult : public QObject
{
    Q_OBJECT

public:
    ClientResult(const QString &name, QObject *parent);

    QString name() const { return m_name; }
    QString serviceSet() const { return m_serviceSet; }
    void setServiceSet(const QString &ssid) { m_serviceSet = ssid; }
    QString hostType() const { return m_hostType; }
    void setHostType(const QString &hostType) { m_hostType = hostType; }

    // The metrics measured without BSSID, then those measured with one.
    QStringList metrics() const;
    // Every BSSID a measurement of the client has carried; it never shrinks.
    QStringList bssids() const { return m_bssids.keys; }
    // An empty BSSID asks for the measurements that carry none.
    MeasurementList measurements(const QString &metric, const QString &bssid) const;

public slots:
    void addMeasurement(Measurement *measurement);
    void removeMeasurement(Measurement *measurement);

private:
    // Keys in the order they first arrived.
    template <typename T>
    struct Ordered
    {
        QStringList keys;
        QHash<QString, T> items;
        T &operator[](const QString &key);
    };

    QString m_name;
    QString m_serviceSet;
    QString m_hostType;
    Ordered<MeasurementList> m_withoutBssid;
    Ordered<Ordered<MeasurementList>> m_withBssid;
    Ordered<bool> m_bssids;
};
