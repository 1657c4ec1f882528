#pragma once

#include "accesspoint.h"
#include "location.h"
#include "measurement.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Area;
class ClientResult;
class Config;
class MetricConfig;
class Station;
class QXmlStreamReader;
class QXmlStreamWriter;

// One assessment of one area: the configuration it was measured with, one location
// per measurement cycle, every measured value, the client stations and access points
// seen, and the ecosystem groups and devices that took part. Where the file shows an
// order (stations, access points) it is the order of first arrival.
class Result : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime time READ time)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(Area *area READ area WRITE setArea)
    Q_PROPERTY(Config *config READ config WRITE setConfig)
    Q_PROPERTY(LocationList location READ locations)
    Q_PROPERTY(MeasurementList measurements READ measurements)
    Q_PROPERTY(AccessPointList accessPoints READ accessPoints)

public:
    // The format of an assessment's time and of its default name.
    static const QString timeFormat;

    explicit Result(QObject *parent = nullptr);
    ~Result() override;

    QDateTime time() const { return m_time; }
    QString name() const { return m_name; }
    // Emits changed(), also when the name stays the same.
    void setName(const QString &name);
    Area *area() const { return m_area; }
    // The area becomes the parent.
    void setArea(Area *area);
    Config *config() const { return m_config; }
    // Copies the given configuration; no pointer to it is kept. Every change of the
    // copy is a change of this result.
    void setConfig(Config *config);
    LocationList locations() const { return m_locations; }
    MeasurementList measurements() const { return m_measurements; }
    // The highest cycle closed so far.
    int cycleCount() const { return m_cycleCount; }

    // The location of cycle 1, 2, ...; null outside them.
    Location *location(int cycle) const;
    Station *station(const QString &client) const;
    QList<Station *> stations() const;
    QStringList clients() const { return m_clientKeys; }
    ClientResult *clientResult(const QString &client) const { return m_clients.value(client); }
    // The latest record of the BSSID, or null.
    AccessPoint *accessPoint(const QString &bssid) const;
    // The latest record of every BSSID.
    AccessPointList accessPoints() const;
    QList<AccessPoint *> accessPointHistory(const QString &bssid) const { return m_accessPoints.value(bssid); }
    QStringList ecosystemGroups() const { return m_ecosystemGroups; }
    QStringList ecosystemDevices() const { return m_ecosystemDevices; }

    // Queries of the heat maps, the report and the export (resultqueries.cpp). A client
    // is named by its whole client key; a name that is no client finds nothing.
    QString serviceSet(const QString &client) const;
    // "Laptop" for a name that is no client.
    QString hostType(const QString &client) const;
    QStringList metrics(const QString &client) const;
    // An empty BSSID asks for the measurements that carry none.
    MeasurementList clientMeasurements(const QString &client, const QString &metric,
                                       const QString &bssid) const;
    // The client's "Used Bssid" measurement of the cycle: the BSSID it was connected
    // to then, with when and where; null when that cycle has none.
    const Measurement *usedBssidAt(const QString &client, int cycle) const;
    static MeasurementList filterByUsedBssid(const MeasurementList &list, const QString &usedBssid);
    // The client's BSSIDs whose latest access-point record carries exactly that SSID.
    QStringList bssidsOfServiceSet(const QString &client, const QString &ssid) const;
    // The grading thresholds of a client's metric, from this assessment's configuration.
    MetricConfig metricConfig(const QString &client, const QString &metric) const;
    MetricConfig ecosystemMetricConfig(const QString &metric, const Measurement::Tags &tags) const;
    // Every measurement of the metric that carries all the given tags, in list order.
    MeasurementList ecosystemMeasurements(const QString &metric, const Measurement::Tags &tags) const;

    // True while an assessment is being measured into this result; the heat maps refuse
    // to remove its cycles then. Set by the survey from its start to its finish.
    bool isRunning() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

    // Why the assessment cannot be saved: it holds what the reader refuses (see
    // recordlimits.h, and a measurement of a cycle beyond its locations and
    // measurements). Empty when it can.
    QString saveRefusal() const;
    void save(QXmlStreamWriter &writer) const;
    void parse(QXmlStreamReader &reader, const QString &version);

signals:
    void changed();
    void locationsUpdated();
    void measurementsUpdated();
    void accessPointsUpdated();
    void measured(int cycle);

public slots:
    LocationList locationsRange(int pos, int length = -1) const;
    MeasurementList measurementsRange(int pos, int length = -1) const;
    // Takes the location as its child; one that another record holds is copied.
    void addLocation(Location *location);
    void removeLastMeasurement();
    // Removes cycle n and renumbers the cycles after it.
    void removeMeasurement(int cycle);
    void addMeasurement(const Measurement &measurement);
    void addMeasurements(const MeasurementValues &values);
    void addAccessPoint(const AccessPoint &record);
    // Takes over the record, which arrives without parent, possibly from another thread.
    void addStation(Station *station);
    void addEcosystemGroup(QString group);
    void addEcosystemDevice(const QString &device);
    void measureStart(int cycle);
    void measureEnd(int cycle);
    void surveyEnd();

private:
    int cycleLimit() const;
    // Why a measurement of cycle `highest` is beyond cycleLimit(); empty when it is not.
    QString cycleRefusal(int highest) const;
    void adoptMeasurement(Measurement *measurement);
    void indexMeasurement(Measurement *measurement);

    QDateTime m_time;
    QString m_name;
    Area *m_area = nullptr;
    Config *m_config = nullptr;
    LocationList m_locations;
    MeasurementList m_measurements;
    // Clients in the order their first station record arrived.
    QHash<QString, ClientResult *> m_clients;
    QStringList m_clientKeys;
    // Owned without QObject parent: the records may come from the worker thread.
    QHash<QString, Station *> m_stations;
    QHash<QString, QList<AccessPoint *>> m_accessPoints;
    QStringList m_bssids;
    QStringList m_ecosystemGroups;
    QStringList m_ecosystemDevices;
    int m_cycleCount = 0;
    bool m_running = false;
};

// True when the measurement has every tag of the hash with exactly that value.
bool matchesTags(const Measurement *measurement, const Measurement::Tags &tags);

using ResultList = QList<Result *>;
