#pragma once

#include "ecosystemquerytask.h"

#include "document/measurement.h"

#include <QVariantHash>

// Records each cycle how many emulated clients of each host type every running
// ecosystem device has connected.
class EcosystemStatus : public EcosystemQueryTask
{
    Q_OBJECT
public:
    explicit EcosystemStatus(QObject *parent = nullptr);

signals:
    void addMeasurement(const Measurement &measurement);
    void addEcosystemGroup(QString group);
    void addEcosystemDevice(const QString &device);

public slots:
    void onConnectedClientCountQueryDone(QVariantHash counts);

protected:
    QMetaObject::Connection connectAnswers() override;
    void ask() override;
};
