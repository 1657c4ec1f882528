/*
 * Each accepted traffic load answer becomes two rate measurements, transmit and receive, for the
 * device that answered. The connection lets through only answers with the current serial, the port
 * type selects the upstream or downstream metrics, and answered() in the base class counts the
 * answer off.
 */
#include "ecosystemtrafficinfo.h"

#include "base/metricnames.h"
#include "ecosystem/ecosystem.h"

#include <QVariantHash>

EcosystemTrafficInfo::EcosystemTrafficInfo(QObject *parent)
    : EcosystemQueryTask(QStringLiteral("Failed to query ecosystem traffic load."), parent)
{
    setObjectName(QStringLiteral("EcosystemTrafficInfo"));
}

QMetaObject::Connection EcosystemTrafficInfo::connectAnswers()
{
    return connect(ecosystem(), &Ecosystem::trafficLoadAnswered, this, [this](quint32 serial, const QVariant &load) {
        if (takeAnswer(serial))
            onTrafficLoadQueryDone(load);
    });
}

void EcosystemTrafficInfo::ask()
{
    ecosystem()->queryTrafficLoad();
}

void EcosystemTrafficInfo::onTrafficLoadQueryDone(QVariant load)
{
    QVariantHash hash = load.toHash();
    if (hash.contains(QStringLiteral("device"))) {
        const QString device = hash.take(QStringLiteral("device")).toString();
        emit addEcosystemDevice(device);
        // Octets times 8 give bits: a rate of 1250 octets is recorded as 10000 bits per second. A
        // missing or non-numeric value reads as 0 and is still recorded.
        const quint64 tx = hash.value(QStringLiteral("TXIPOctetsOKRate")).toULongLong() * 8;
        const quint64 rx = hash.value(QStringLiteral("RXIPOctetsOKRate")).toULongLong() * 8;
        // Any port type other than WiFi, a missing one included, counts as downstream.
        if (hash.value(QStringLiteral("portType")).toString() == QLatin1String("WiFi")) {
            emitRate(MetricName::EcosystemUpstreamTxRate, tx, device);
            emitRate(MetricName::EcosystemUpstreamRxRate, rx, device);
        } else {
            emitRate(MetricName::EcosystemDownstreamTxRate, tx, device);
            emitRate(MetricName::EcosystemDownstreamRxRate, rx, device);
        }
    }
    // An answer without a device adds no measurement but still counts, so the task need not run
    // into its timeout.
    answered();
}

void EcosystemTrafficInfo::emitRate(const QString &metric, quint64 bitsPerSecond, const QString &device)
{
    Measurement measurement;
    measurement.setCycle(index());
    measurement.setMetric(metric);
    measurement.setTag(QStringLiteral("ecosystem device"), device);
    measurement.setTag(QStringLiteral("metric"), metric);
    measurement.setQuantity(Quantity(double(bitsPerSecond), Quantity::BitsPerSecond));
    emit addMeasurement(measurement);
}
