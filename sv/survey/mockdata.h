#pragma once

#include "agentproto/command.h"
#include "document/accesspoint.h"
#include "document/measurement.h"
#include "document/quantity.h"

#include <QList>
#include <QString>

class Result;
class Station;

using QuantityValues = QList<Quantity>;

// Simulated survey data: at start a fixed set of stations and access points, then on
// every cycle one measurement per entry, each entry stepping through its own list of
// values (a null value sends nothing that cycle).
class MockData : public Command
{
    Q_OBJECT
public:
    struct Entry
    {
        Measurement measurement;
        QuantityValues values;
    };

    explicit MockData(QObject *parent = nullptr);
    // Copies the entries and where each stands; the copy has no parent.
    MockData(const MockData &other);
    MockData &operator=(const MockData &other);

    QList<Entry> entries() const { return m_entries; }

signals:
    void addStation(Station *station);
    void addMeasurements(const MeasurementValues &measurements);
    void addMeasurement(const Measurement &measurement);
    void addAccessPoint(const AccessPoint &accessPoint);

public slots:
    void clear();
    // The data sets named in the comma-separated list: always the signal set, with
    // "data" goodput entries and with "null" clients that are heard only now and then.
    void load(const QString &name);
    void add(const Measurement &m, const QuantityValues &q);
    int addM(const Measurement &m);
    void addQ(int mIndex, const Quantity &q);
    void dump();

protected:
    void onExecute() override;

private:
    void createStation(const QString &client, const QString &ssid, const QString &bssid);
    void createAccessPoint(const QString &ssid, const QString &bssid, quint32 channel);
    void addSignalSet(const QString &client, const QString &bssid, int shift);
    void addNullSignalSet(const QString &client, const QString &bssid, int shift);
    void addGoodputSet(const QString &client, int shift);
    void addEntry(const QString &metric, const QString &client, const QString &bssid, QuantityValues values,
                  int shift);

    QList<Entry> m_entries;
    QList<int> m_cursors;
};

Q_DECLARE_METATYPE(MockData)

// A MockData for the result when SV_MOCK is set and not empty, otherwise null.
MockData *createMockData(Result *result);
