#include "survey.h"

#include "document/result.h"

#include "base/trace.h"
#include "engine/surveyor.h"

static int traceLevel = 1;

Survey::Survey(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("survey"));
}

void Survey::connectSurveyor(Surveyor *surveyor)
{
    connect(this, &Survey::z_start, surveyor, &Surveyor::start, Qt::QueuedConnection);
    connect(this, &Survey::z_measure, surveyor, &Surveyor::measure, Qt::QueuedConnection);
    connect(this, &Survey::z_cancelMeasurement, surveyor, &Surveyor::cancelMeasurement,
            Qt::QueuedConnection);
    connect(this, &Survey::z_finish, surveyor, &Surveyor::finish, Qt::QueuedConnection);
    connect(surveyor, &Surveyor::started, this, &Survey::z_started, Qt::QueuedConnection);
    connect(surveyor, &Surveyor::measured, this, &Survey::z_measured, Qt::QueuedConnection);
    connect(surveyor, &Surveyor::finished, this, &Survey::z_finished, Qt::QueuedConnection);
}

bool Survey::setActiveArea(Area *area)
{
    if (m_active) {
        SV_TRACE_DEBUG << "cannot change area while assessment is active";
        return false;
    }
    m_activeArea = area;
    emit areaChanged(area);
    return true;
}

bool Survey::setActiveConfig(Config *config)
{
    if (m_active) {
        SV_TRACE_DEBUG << "cannot change configuration while assessment is active";
        return false;
    }
    m_activeConfig = config;
    emit configChanged(config);
    return true;
}

void Survey::z_started(bool success)
{
    m_active = success;
    if (success)
        emit started();
    else
        emit startFailed();
}

void Survey::z_measured()
{
    emit measured(m_cycle);
}

void Survey::z_finished()
{
    m_active = false;
    emit finished();
}
