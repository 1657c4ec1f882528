/*
 * A query task that turns traffic load answers into measurements and device names, and sends them
 * out as signals for the assessment's result.
 */
#pragma once

#include "ecosystemquerytask.h"

#include "document/measurement.h"

#include <QVariant>

// Records each cycle the background traffic rates of every running ecosystem
// device.
class EcosystemTrafficInfo : public EcosystemQueryTask
{
    Q_OBJECT
public:
    explicit EcosystemTrafficInfo(QObject *parent = nullptr);

signals:
    void addMeasurement(const Measurement &measurement);
    void addEcosystemDevice(const QString &device);

public slots:
    void onTrafficLoadQueryDone(QVariant load);

protected:
    QMetaObject::Connection connectAnswers() override;
    void ask() override;

private:
    // Expects bits per second; the conversion from octets is done before the call.
    void emitRate(const QString &metric, quint64 bitsPerSecond, const QString &device);
};
