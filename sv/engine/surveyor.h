#pragma once

#include <QObject>

class Result;

// The worker thread's half of a running assessment; the GUI thread's Survey reaches
// it through queued connections only.
class Surveyor : public QObject
{
    Q_OBJECT
public:
    explicit Surveyor(QObject *parent = nullptr);

signals:
    void started(bool success);
    void measured();
    void finished();

public slots:
    void start(Result *result);
    void measure(int index);
    void cancelMeasurement();
    void finish();
};
