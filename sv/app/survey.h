#pragma once

#include "document/area.h"
#include "document/config.h"

#include <QObject>
#include <QPointer>

class Result;
class Surveyor;

// The GUI thread's half of a running assessment. It reaches the worker's Surveyor
// only through the queued z_ signals and hears back through the z_ slots.
class Survey : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Area *activeArea READ activeArea WRITE setActiveArea)
    Q_PROPERTY(Config *activeConfig READ activeConfig WRITE setActiveConfig)
    Q_PROPERTY(bool isActive READ isActive)

public:
    explicit Survey(QObject *parent = nullptr);

    // Joins this survey to the worker's Surveyor; all seven connections are queued.
    void connectSurveyor(Surveyor *surveyor);

    Area *activeArea() const { return m_activeArea; }
    Config *activeConfig() const { return m_activeConfig; }
    bool isActive() const { return m_active; }

    // Both refuse while an assessment is active.
    bool setActiveArea(Area *area);
    bool setActiveConfig(Config *config);

signals:
    void areaChanged(Area *area);
    void configChanged(Config *config);
    void started();
    void startFailed();
    void measured(int cycle);
    void finished();

    void z_start(Result *result);
    void z_measure(int cycle);
    void z_cancelMeasurement();
    void z_finish();

private slots:
    void z_started(bool success);
    void z_measured();
    void z_finished();

private:
    // Guarded: a project replaced during an assessment takes its area and
    // configuration with it.
    QPointer<Area> m_activeArea;
    QPointer<Config> m_activeConfig;
    bool m_active = false;
    int m_cycle = 0;
};
