/*
 * Declares a task with one result signal and a handler for each way its query can end. The private
 * helpers keep measurement and failure handling alike on those paths.
 */
#pragma once

#include "clienttask.h"

#include "document/measurement.h"

// Records the link speed of a survey client's interface.
class PhyRate : public ClientTask
{
    Q_OBJECT
public:
    explicit PhyRate(QObject *parent = nullptr);

signals:
    void addMeasurement(const Measurement &measurement);

protected:
    void onExecute() override;
    void onClientLost() override;

private slots:
    void onIfInfoFinished();
    void onClientError();
    void onClientTimeout();

private:
    void emitRate(const Quantity &quantity);
    void fail(const QString &failure, void (PhyRate::*end)());
};
