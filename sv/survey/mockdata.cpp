/*
 * Plays back made-up survey data through signals that a Result can receive, so a survey can be
 * shown without agents. load fills the entry list and announces stations and access points at
 * once; each later run of onExecute steps through the values of the entries and completes
 * immediately. Entries and cursors are two lists that share one index, so whatever changes the
 * length of one must change the other. createMockData switches all this on through an environment
 * variable.
 */
#include "mockdata.h"

#include "base/metricnames.h"
#include "base/trace.h"
#include "document/result.h"
#include "document/station.h"

#include <QDateTime>
#include <QDebug>

static int traceLevel = 1;

namespace {

// The last value follows from the count: start -100, step 10 and count 10 give -100 up to -10. A
// count of 0 gives an empty list.
QuantityValues quantityRamp(double start, double step, int count, Quantity::Units units)
{
    QuantityValues values;
    for (int i = 0; i < count; ++i)
        values << Quantity(start + i * step, units);
    return values;
}

QuantityValues rotateValues(const QuantityValues &values, int shift)
{
    if (shift <= 0 || values.isEmpty())
        return values;
    // The modulo lets a shift exceed the list length: shift 3 on a list of 2 starts at index 1,
    // and shift 2 gives the list unchanged.
    const int at = shift % values.size();
    return values.mid(at) + values.mid(0, at);
}

} // namespace

MockData::MockData(QObject *parent) : Command(parent)
{
    setObjectName(QStringLiteral("mockData"));
}

// QObject cannot be copied, so the base is built afresh and only the data and the object name are
// carried over. Signal connections of the source are not, so a copy must be connected anew.
MockData::MockData(const MockData &other) : Command(nullptr), m_entries(other.m_entries), m_cursors(other.m_cursors)
{
    setObjectName(other.objectName());
}

MockData &MockData::operator=(const MockData &other)
{
    m_entries = other.m_entries;
    m_cursors = other.m_cursors;
    return *this;
}

void MockData::clear()
{
    m_entries.clear();
    m_cursors.clear();
}

void MockData::add(const Measurement &m, const QuantityValues &q)
{
    // Both appends belong together: onExecute reads m_cursors with the index of m_entries.
    m_entries.append(Entry{m, q});
    m_cursors.append(0);
}

int MockData::addM(const Measurement &m)
{
    add(m, QuantityValues());
    // The index to pass to addQ; it stays valid until clear or an assignment replaces the list, as
    // entries are otherwise only appended.
    return m_entries.size() - 1;
}

void MockData::addQ(int mIndex, const Quantity &q)
{
    if (mIndex >= 0 && mIndex < m_entries.size())
        m_entries[mIndex].values.append(q);
}

void MockData::dump()
{
    for (const Entry &entry : qAsConst(m_entries)) {
        QString values;
        QDebug(&values).nospace() << entry.values;
        SV_TRACE_DEBUG << entry.measurement << values;
    }
}

void MockData::onExecute()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        entry.measurement.setCycle(index());
        entry.measurement.setDateTime(QDateTime::currentDateTime());
        if (!entry.values.isEmpty()) {
            // The wrap happens before the read, not after the step, so a value appended by addQ in
            // between is still reached: after two values the cursor is 2, and it reads a new third
            // value if there is one, else it returns to 0.
            if (m_cursors[i] >= entry.values.size())
                m_cursors[i] = 0;
            entry.measurement.setQuantity(entry.values.at(m_cursors[i]));
            ++m_cursors[i];
        }
        // An entry without values keeps the quantity its measurement came with and repeats it on
        // each run, unless that is null.
        if (!entry.measurement.quantity().isNull())
            emit addMeasurement(entry.measurement);
    }
    setComplete();
}

void MockData::load(const QString &name)
{
    // Stations and access points are emitted during this call, so receivers must be connected
    // before it. Entries from an earlier load are dropped.
    clear();
    const QStringList words = name.split(QLatin1Char(','));
    createStation(QStringLiteral("client-a"), QStringLiteral("ssid-b"), QStringLiteral("00:00:0b:00:00:02"));
    createStation(QStringLiteral("client-b"), QStringLiteral("ssid-a"), QStringLiteral("00:00:0a:00:00:01"));

    createAccessPoint(QStringLiteral("ssid-a"), QStringLiteral("00:00:0a:00:00:01"), 1);
    createAccessPoint(QStringLiteral("ssid-a"), QStringLiteral("00:00:0a:00:00:02"), 6);
    createAccessPoint(QStringLiteral("ssid-b"), QStringLiteral("00:00:0b:00:00:01"), 11);
    createAccessPoint(QStringLiteral("ssid-b"), QStringLiteral("00:00:0b:00:00:02"), 1);
    createAccessPoint(QStringLiteral("ssid-b"), QStringLiteral("00:00:0b:00:00:03"), 11);
    createAccessPoint(QStringLiteral("ssid-c"), QStringLiteral("00:00:0c:00:00:01"), 6);

    addSignalSet(QStringLiteral("client-a"), QStringLiteral("00:00:0a:00:00:01"), 0);
    addSignalSet(QStringLiteral("client-a"), QStringLiteral("00:00:0a:00:00:02"), 3);
    addSignalSet(QStringLiteral("client-a"), QStringLiteral("00:00:0b:00:00:01"), 0);
    addSignalSet(QStringLiteral("client-a"), QStringLiteral("00:00:0b:00:00:02"), 2);
    addSignalSet(QStringLiteral("client-a"), QStringLiteral("00:00:0b:00:00:03"), 4);
    addSignalSet(QStringLiteral("client-b"), QStringLiteral("00:00:0a:00:00:01"), 6);
    addSignalSet(QStringLiteral("client-b"), QStringLiteral("00:00:0c:00:00:01"), 8);

    const bool data = words.contains(QStringLiteral("data"));
    if (data) {
        addGoodputSet(QStringLiteral("client-a"), 0);
        addGoodputSet(QStringLiteral("client-b"), 3);
        addGoodputSet(QStringLiteral("client-c"), 6);
    }
    if (words.contains(QStringLiteral("null"))) {
        createStation(QStringLiteral("client-c"), QStringLiteral("ssid-d"), QStringLiteral("00:00:0d:00:00:01"));
        createStation(QStringLiteral("client-d"), QStringLiteral("ssid-d"), QStringLiteral("00:00:0d:00:00:01"));
        createStation(QStringLiteral("client-e"), QStringLiteral("ssid-e"), QStringLiteral("00:00:0e:00:00:01"));
        createAccessPoint(QStringLiteral("ssid-d"), QStringLiteral("00:00:0d:00:00:01"), 1);
        createAccessPoint(QStringLiteral("ssid-e"), QStringLiteral("00:00:0e:00:00:01"), 11);
        addNullSignalSet(QStringLiteral("client-c"), QStringLiteral("00:00:0d:00:00:01"), 0);
        addNullSignalSet(QStringLiteral("client-d"), QStringLiteral("00:00:0d:00:00:01"), 1);
        addNullSignalSet(QStringLiteral("client-e"), QStringLiteral("00:00:0e:00:00:01"), 0);
        if (data) {
            addGoodputSet(QStringLiteral("client-d"), 12);
            addGoodputSet(QStringLiteral("client-e"), 15);
        }
    }
}

void MockData::createStation(const QString &client, const QString &ssid, const QString &bssid)
{
    auto *station = new Station;
    station->setName(client, true);
    station->setSsid(ssid);
    station->setBssid(bssid);
    station->setProfile(QStringLiteral("Laptop"));
    // Passed on by pointer; this class keeps no reference to it afterwards.
    emit addStation(station);
}

void MockData::createAccessPoint(const QString &ssid, const QString &bssid, quint32 channel)
{
    AccessPoint accessPoint;
    accessPoint.setSsid(ssid);
    accessPoint.setBssid(bssid);
    accessPoint.setChannel(channel);
    emit addAccessPoint(accessPoint);
}

void MockData::addEntry(const QString &metric, const QString &client, const QString &bssid, QuantityValues values,
                        int shift)
{
    Measurement m;
    m.setMetric(metric);
    m.setPrimaryClient(client);
    if (!bssid.isEmpty())
        m.setBssid(bssid);
    add(m, rotateValues(values, shift));
}

void MockData::addSignalSet(const QString &client, const QString &bssid, int shift)
{
    // Twenty-one values: up from -100 to -10, down from 0 to -90, then one null for a cycle in
    // which nothing is heard. Shift 8 makes the series begin at -20; different shifts keep the
    // entries from moving in step.
    QuantityValues values = quantityRamp(-100, 10, 10, Quantity::RSSI);
    values << quantityRamp(0, -10, 10, Quantity::RSSI);
    values << Quantity();
    addEntry(MetricName::SignalStrength, client, bssid, values, shift);
}

void MockData::addNullSignalSet(const QString &client, const QString &bssid, int shift)
{
    // Heard on every second run: shift 0 starts with the silent one, shift 1 with -60.
    addEntry(MetricName::SignalStrength, client, bssid, {Quantity(), Quantity(-60, Quantity::RSSI)}, shift);
}

void MockData::addGoodputSet(const QString &client, int shift)
{
    // Twelve values fall from 2000000 to 1083337, one has a unit but no value, and twelve rise
    // from 1000000 to 1916663. Shift 15 starts at the third value of the rise, 1166666.
    QuantityValues values = quantityRamp(2000000, -83333, 12, Quantity::BitsPerSecond);
    values << Quantity(Quantity::BitsPerSecond);
    values << quantityRamp(1000000, 83333, 12, Quantity::BitsPerSecond);
    addEntry(QStringLiteral("Goodput"), client, QString(), values, shift);
}

MockData *createMockData(Result *result)
{
    const QString sets = qEnvironmentVariable("SV_MOCK");
    if (sets.isEmpty())
        return nullptr;
    auto *mock = new MockData;
    if (result) {
        QObject::connect(mock, &MockData::addStation, result, &Result::addStation);
        QObject::connect(mock, &MockData::addMeasurement, result, &Result::addMeasurement);
        QObject::connect(mock, &MockData::addAccessPoint, result, &Result::addAccessPoint);
    }
    mock->load(sets);
    return mock;
}
