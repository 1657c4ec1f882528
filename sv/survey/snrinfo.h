#pragma once

#include "clienttask.h"

#include "document/measurement.h"

#include <QHash>

// Reads a survey client's noise level through a driver query that only some adapters
// answer, and records its signal-to-noise ratio. Other adapters give no value.
class SnrInfo : public ClientTask
{
    Q_OBJECT
public:
    explicit SnrInfo(QObject *parent = nullptr);

signals:
    void addMeasurement(const Measurement &measurement);

protected:
    void onExecute() override;
    void onClientLost() override;

private slots:
    void onOidInfoFinished();
    void onClientError();
    void onClientTimeout();

private:
    void emitSnr(const Quantity &quantity);
    void fail(const QString &failure, void (SnrInfo::*end)());

    // Adapter name (a part of the interface name) to the OID that reads its noise.
    QHash<QString, quint32> m_adapterOids;
};
