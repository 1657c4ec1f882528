/*
 * Turns an assessment into a cycle-by-cycle record of one client's connection. build() walks the
 * cycles in order, looks up the BSSID in use, and fills in signal, channel and interferers from
 * it. The one thing carried from cycle to cycle is the last BSSID seen, which decides whether the
 * client roamed.
 */
#include "cyclehistory.h"

#include "base/metricnames.h"
#include "document/accesspoint.h"
#include "document/cyclesearch.h"
#include "document/metricconfig.h"
#include "document/result.h"

// QObject cannot be copied, so the copy starts as a new object without a parent and takes over the
// data fields alone.
CycleInfo::CycleInfo(const CycleInfo &o) : QObject(nullptr)
{
    *this = o;
}

CycleInfo &CycleInfo::operator=(const CycleInfo &o)
{
    // A field added to the class must be added here too, or it is lost when build() puts an entry
    // in the list.
    m_cycleNumber = o.m_cycleNumber;
    m_dateTime = o.m_dateTime;
    m_connectedBssid = o.m_connectedBssid;
    m_rssi = o.m_rssi;
    m_channel = o.m_channel;
    m_xLocation = o.m_xLocation;
    m_yLocation = o.m_yLocation;
    m_roamed = o.m_roamed;
    m_interferers = o.m_interferers;
    return *this;
}

namespace {

// The access points on the used BSSID's channel whose noise, heard while connected to
// it in this cycle, lies strictly below the limit.
QStringList interferersOf(const Result *result, const QString &client, const QString &used, quint32 channel,
                          int cycle, double noiseLimit)
{
    QStringList list;
    for (AccessPoint *record : result->accessPoints()) {
        if (!record || record->channel() != channel)
            continue;
        const MeasurementList noise = Result::filterByUsedBssid(
            result->clientMeasurements(client, MetricName::Noise, record->bssid()), used);
        const Measurement *m = findElementByCycle(noise, cycle);
        // A value equal to the limit is not listed. With a limit of -80, a reading of -85.5 gives
        // an entry beginning "-85.5 db".
        if (m && m->value() < noiseLimit)
            list << QStringLiteral("%1 db (%2:%3)")
                        .arg(QString::number(m->value(), 'g', 6), record->ssid(), record->bssid());
    }
    return list;
}

} // namespace

CycleInfoList CycleHistory::build(const Result *result, const QString &client)
{
    CycleInfoList list;
    if (!result)
        return list;
    const double noiseLimit = result->metricConfig(client, MetricName::Noise).minimum();
    QString previous;
    for (int cycle = 1; cycle <= result->cycleCount(); ++cycle) {
        CycleInfo info;
        info.setCycleNumber(quint32(cycle));
        if (const Location *location = result->location(cycle)) {
            info.setXLocation(location->x());
            info.setYLocation(location->point().y());
        }
        if (const Measurement *u = result->usedBssidAt(client, cycle)) {
            const QString bssid = u->usedBssid();
            info.setConnectedBssid(bssid);
            info.setDateTime(u->dateTime().toString(Qt::TextDate));
            const MeasurementList signal =
                result->clientMeasurements(client, MetricName::SignalStrength, bssid);
            const Measurement *s = findElementByCycle(signal, cycle);
            // -1 marks a connected cycle without a signal reading; a cycle without a used BSSID
            // keeps the default 0.
            info.setRssi(s ? s->value() : -1.0);
            if (const AccessPoint *record = result->accessPoint(bssid)) {
                info.setChannel(record->channel());
                info.setInterferers(interferersOf(result, client, bssid, record->channel(), cycle, noiseLimit));
            }
            // A cycle without a connection leaves previous alone, so A, none, B marks the third
            // cycle as roamed, but A, none, A does not. The first connection is never a roam.
            if (bssid != previous) {
                info.setRoamed(!previous.isEmpty());
                previous = bssid;
            }
        }
        list << info;
    }
    return list;
}
