/*
 * Files each measurement under its metric, or under metric and BSSID when it carries one, and
 * answers lookups from these two indexes. Adding goes through Ordered's operator[], which records
 * new keys; lookups and removal search the items directly and so create none.
 */
#include "clientresult.h"

#include "base/namecounter.h"

static NameCounter clientResultNames(QStringLiteral("clientResult"));

template <typename T>
T &ClientResult::Ordered<T>::operator[](const QString &key)
{
    auto it = items.find(key);
    if (it == items.end()) {
        keys.append(key);
        it = items.insert(key, T());
    }
    return *it;
}

ClientResult::ClientResult(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
    setObjectName(clientResultNames.take());
}

QStringList ClientResult::metrics() const
{
    // A metric measured both ways appears twice.
    return m_withoutBssid.keys + m_withBssid.keys;
}

MeasurementList ClientResult::measurements(const QString &metric, const QString &bssid) const
{
    if (bssid.isEmpty())
        return m_withoutBssid.items.value(metric);
    return m_withBssid.items.value(metric).items.value(bssid);
}

void ClientResult::addMeasurement(Measurement *measurement)
{
    const QString bssid = measurement->bssid();
    if (bssid.isEmpty()) {
        m_withoutBssid[measurement->metric()].append(measurement);
        return;
    }
    m_withBssid[measurement->metric()][bssid].append(measurement);
    m_bssids[bssid] = true;
}

// The entry is found by the measurement's present metric and BSSID, so neither may change between
// adding and removing. Emptied lists and their keys stay, so metrics() still names the metric.
void ClientResult::removeMeasurement(Measurement *measurement)
{
    const QString bssid = measurement->bssid();
    if (bssid.isEmpty()) {
        auto list = m_withoutBssid.items.find(measurement->metric());
        if (list != m_withoutBssid.items.end())
            list->removeAll(measurement);
        return;
    }
    auto byBssid = m_withBssid.items.find(measurement->metric());
    if (byBssid == m_withBssid.items.end())
        return;
    auto list = byBssid->items.find(bssid);
    if (list != byBssid->items.end())
        list->removeAll(measurement);
}
