#pragma once

#include "document/area.h"
#include "document/config.h"
#include "document/result.h"
#include "engine/surveystart.h"

#include <QObject>
#include <QPointer>

class Feedback;
class Location;
class Surveyor;

// The GUI thread's half of a running assessment: it creates the assessment's Result,
// numbers the cycles, adds each cycle's location and drives the worker's Surveyor
// through the queued z_ signals, hearing back through the z_ slots. It owns the live
// feedback and points it at the current result.
class Survey : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Area *activeArea READ activeArea WRITE setActiveArea)
    Q_PROPERTY(Config *activeConfig READ activeConfig WRITE setActiveConfig)
    Q_PROPERTY(bool isActive READ isActive)
    Q_PROPERTY(Result *result READ result)
    Q_PROPERTY(Feedback *feedback READ feedback)
    Q_PROPERTY(int cycle READ cycle)

public:
    explicit Survey(QObject *parent = nullptr);
    ~Survey() override;

    // Joins this survey to the worker's Surveyor; all seven connections are queued.
    void connectSurveyor(Surveyor *surveyor);

    Area *activeArea() const { return m_activeArea; }
    Config *activeConfig() const { return m_activeConfig; }
    bool isActive() const { return m_active; }
    // From start() until the Surveyor's answer to the finish.
    bool isBusy() const { return m_active || m_starting; }
    bool isMeasuring() const { return m_measuring; }
    Result *result() const { return m_result; }
    Feedback *feedback() const { return m_feedback; }
    int cycle() const { return m_cycle; }

    // Both refuse while an assessment is active.
    bool setActiveArea(Area *area);
    bool setActiveConfig(Config *config);

signals:
    void areaChanged(Area *area);
    void configChanged(Config *config);
    void started();
    void startFailed();
    void measuring();
    void measured(int cycle);
    void finished();

    void z_start(const SurveyStart &start);
    void z_measure(int cycle);
    void z_cancelMeasurement();
    void z_finish();

public slots:
    void start();
    // The result takes the location; one that is not placeable (see Location) starts
    // no cycle, with a Warning notice.
    void measure(Location *location);
    void cancelMeasurement();
    void removeLastMeasurement();
    // While the start is under way the finish waits for it.
    void finish();

private slots:
    void z_started(bool success);
    void z_measured();
    void z_finished();
    void resultDestroyed();

private:
    SurveyStart startRequest() const;

    // Guarded: a project replaced between assessments takes its area and configuration
    // with it, and a result removed during an assessment ends it.
    QPointer<Area> m_activeArea;
    QPointer<Config> m_activeConfig;
    bool m_active = false;
    bool m_starting = false;
    bool m_measuring = false;
    bool m_finishing = false;
    // finish() came while the start was still under way.
    bool m_finishAsked = false;
    // Set by cancelMeasurement() until the Surveyor answers the aborted cycle.
    bool m_cancelling = false;
    QPointer<Result> m_result;
    Feedback *m_feedback = nullptr;
    int m_cycle = 0;
};
