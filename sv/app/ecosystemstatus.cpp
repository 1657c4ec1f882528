/*
 * Each accepted client count answer becomes one measurement per host type, tagged with the device
 * that answered. The answer is a hash in which "device" names that device and the other keys are
 * host types with their counts.
 */
#include "ecosystemstatus.h"

#include "base/metricnames.h"
#include "ecosystem/ecosystem.h"

#include <QStringList>
#include <algorithm>

EcosystemStatus::EcosystemStatus(QObject *parent)
    : EcosystemQueryTask(QStringLiteral("Failed to query connected ecosystem client count."), parent)
{
    setObjectName(QStringLiteral("EcosystemStatus"));
}

QMetaObject::Connection EcosystemStatus::connectAnswers()
{
    return connect(ecosystem(), &Ecosystem::connectedClientCountAnswered, this,
                   [this](quint32 serial, const QVariantHash &counts) {
                       if (takeAnswer(serial))
                           onConnectedClientCountQueryDone(counts);
                   });
}

void EcosystemStatus::ask()
{
    ecosystem()->queryConnectedClientCount();
}

void EcosystemStatus::onConnectedClientCountQueryDone(QVariantHash counts)
{
    if (counts.contains(QStringLiteral("device"))) {
        // Taking the entry out leaves only host types as keys: a device A with one further entry,
        // phone = 3, gives a single measurement of 3.
        const QString device = counts.take(QStringLiteral("device")).toString();
        emit addEcosystemDevice(device);
        QStringList hostTypes = counts.keys();
        // QHash keeps no fixed key order; sorting gives the measurements a repeatable one.
        std::sort(hostTypes.begin(), hostTypes.end());
        for (const QString &hostType : qAsConst(hostTypes)) {
            Measurement measurement;
            measurement.setCycle(index());
            measurement.setMetric(MetricName::EcosystemConnectedClientCount);
            measurement.setTag(QStringLiteral("grouping"), hostType);
            measurement.setTag(QStringLiteral("ecosystem device"), device);
            measurement.setQuantity(Quantity(counts.value(hostType).toInt(), Quantity::None));
            emit addMeasurement(measurement);
            emit addEcosystemGroup(hostType);
        }
    }
    // Also reached without a device name, since an uncounted answer would leave the task waiting
    // until its timeout.
    answered();
}
