/*
 * Runs the GUI side of an assessment as a small state machine around queued messages to the
 * Surveyor. start() creates the result and sends the request, z_started() makes the assessment
 * active, measure() and z_measured() open and close a numbered cycle, and finish() and
 * z_finished() end it. The flags for starting, measuring, cancelling and finishing mark which
 * answers are still due, and each public slot checks them, so a call at the wrong moment is
 * dropped or, for a finish during the start, kept for later. The result may vanish at any point,
 * which is why it is tested before each use in the answers.
 */
#include "survey.h"

#include "base/notice.h"
#include "base/trace.h"
#include "document/feedback.h"
#include "document/location.h"
#include "document/project.h"
#include "document/site.h"
#include "engine/surveyor.h"

static int traceLevel = 1;

Survey::Survey(QObject *parent) : QObject(parent), m_feedback(new Feedback)
{
    setObjectName(QStringLiteral("survey"));
    // A queued connection stores its arguments by meta type, so z_start could not deliver a
    // SurveyStart that was not registered.
    qRegisterMetaType<SurveyStart>();
}

Survey::~Survey()
{
    // Created without a parent, so nothing else deletes it.
    delete m_feedback;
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

// The worker reads the copies only; the GUI thread never sees them again.
SurveyStart Survey::startRequest() const
{
    // Needs m_result with its configuration already set, since the SLA flag is read from there.
    SurveyStart request;
    request.result = m_result.data();
    request.defaultTrafficSlas = m_result->config()->trafficSlasAreDefault();
    const Site *site = m_activeArea ? m_activeArea->site() : nullptr;
    const auto *project = site ? qobject_cast<Project *>(site->parent()) : nullptr;
    if (Config *first = project ? project->firstConfig() : nullptr) {
        auto *copy = new Config;
        copy->copy(first);
        // The last reference may be dropped in another thread; deleteLater has the copy deleted by
        // the event loop of the thread it lives in. Without a site, project or first
        // configuration, planConfig stays unset.
        request.planConfig = QSharedPointer<QObject>(copy, &QObject::deleteLater);
    }
    return request;
}

void Survey::start()
{
    if (!m_activeArea) {
        SV_TRACE_DEBUG << "active area required for survey";
        return;
    }
    if (!m_activeConfig) {
        SV_TRACE_DEBUG << "active configuration required for survey";
        return;
    }
    if (m_active || m_starting)
        return;
    m_starting = true;
    m_finishAsked = false;
    m_cycle = 0;
    // A cycle left open by a finish in the middle of it is over.
    m_measuring = false;
    m_cancelling = false;
    m_result = m_activeArea->createResult();
    // Deleting the record in mid-assessment leads to resultDestroyed(), which asks for the finish.
    connect(m_result, &QObject::destroyed, this, &Survey::resultDestroyed);
    m_result->setConfig(m_activeConfig);
    m_result->setRunning(true);
    m_feedback->clear();
    m_feedback->setResult(m_result);
    emit z_start(startRequest());
}

void Survey::z_started(bool success)
{
    m_starting = false;
    m_active = success;
    // Taken and cleared before the signals go out, because a slot on started() may itself call
    // finish(). The second call at the end then returns early, as m_finishing is already set.
    const bool finishAsked = m_finishAsked;
    m_finishAsked = false;
    if (m_result && !success)
        m_result->setRunning(false);
    if (success)
        emit started();
    else
        emit startFailed();
    // A finish asked for while starting, or the result went meanwhile.
    if (success && (finishAsked || !m_result))
        finish();
}

void Survey::measure(Location *location)
{
    if (!m_active || m_measuring || m_finishing)
        return;
    // A refused location is not handed to the result and stays with the caller. A null one skips
    // this check.
    if (location && !Location::isPlaceable(location->point())) {
        Warning() << "The spot (" << QString::number(location->x(), 'g', 15) << ", "
                  << QString::number(location->y(), 'g', 15) << ") lies too far beside the drawing to be measured: "
                  << "a location lies " << Location::placeableRange() << " in x and y.";
        return;
    }
    emit measuring();
    // Cycles count from 1: start() sets 0 and the first measure() makes it 1.
    ++m_cycle;
    m_measuring = true;
    if (m_result) {
        // The record gets its cycle and location before z_measure is sent, so they are in place
        // when the worker begins to deliver.
        m_result->measureStart(m_cycle);
        m_result->addLocation(location);
    }
    emit z_measure(m_cycle);
}

void Survey::z_measured()
{
    m_measuring = false;
    if (m_cancelling) {
        // Everything the aborted cycle delivered came before this answer: it goes with
        // the cycle's location, and the closed cycles before it stay as they were.
        m_cancelling = false;
        // cancelMeasurement() has already lowered the count: cancelling cycle 3 left m_cycle at 2,
        // so the aborted one is 2 + 1 = 3. The size test leaves the record alone if it holds no
        // location for that cycle.
        const int aborted = m_cycle + 1;
        if (m_result && m_result->locations().size() >= aborted) {
            m_result->measureEnd(aborted);
            m_result->removeMeasurement(aborted);
            m_feedback->regenerate();
        }
    } else if (m_result) {
        m_result->measureEnd(m_cycle);
    }
    emit measured(m_cycle);
}

void Survey::cancelMeasurement()
{
    if (!m_measuring || m_cancelling)
        return;
    // m_measuring stays set until the Surveyor answers, so neither a new cycle nor a removal can
    // slip in between and upset the numbering.
    m_cancelling = true;
    --m_cycle;
    emit z_cancelMeasurement();
}

void Survey::removeLastMeasurement()
{
    // Refused during a cycle, since the last entry would then be the one still being filled.
    if (!m_result || m_cycle <= 0 || m_measuring)
        return;
    m_result->removeLastMeasurement();
    m_feedback->regenerateAfterRemoval();
    --m_cycle;
}

void Survey::finish()
{
    // Kept until the Surveyor has answered the start.
    if (m_starting) {
        m_finishAsked = true;
        return;
    }
    if (!m_active || m_finishing)
        return;
    m_finishing = true;
    emit z_finish();
}

void Survey::z_finished()
{
    m_active = false;
    m_finishing = false;
    if (m_result) {
        // A cycle the finish cut short keeps what it delivered.
        if (m_measuring && !m_cancelling)
            m_result->measureEnd(m_cycle);
        m_result->setRunning(false);
        m_result->surveyEnd();
    }
    m_measuring = false;
    m_cancelling = false;
    // Sent after the flags are reset, so a slot may call start() at once.
    emit finished();
}

// The assessment ends with its record; what the worker still sends to it is dropped.
void Survey::resultDestroyed()
{
    SV_TRACE_DEBUG << "assessment record removed, finishing the assessment";
    // m_result is a QPointer and already null when destroyed is emitted; the feedback has to be
    // told. During a start, finish() just notes the wish and z_started() carries it out.
    m_feedback->setResult(nullptr);
    finish();
}
