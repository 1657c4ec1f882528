/*
 * Drives a Survey through starting, measuring, cancelling and finishing while the test itself
 * plays the worker. Requests leave the survey as z_ signals, which init() records or counts, and
 * the answers go back in through the z_started, z_measured and z_finished slots. Results arrive by
 * a separate path: the test adds measurements straight to the survey's current result. Because
 * nothing is answered until a test says so, each one can stop between request and answer and look
 * at the state there.
 */
#include "survey.h"

#include "document/area.h"
#include "document/feedback.h"
#include "document/project.h"
#include "document/site.h"

#include <QSignalSpy>
#include <QtTest>

// The GUI-side control of an assessment, its answers from the worker played by hand.
class TestSurvey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startNeedsAreaAndConfig();
    void startTwiceMakesOneResult();
    void failedStartThenAnotherResult();
    void startRequestCarriesCopies();
    void secondMeasureIgnored();
    void spotBeyondTheBoundStartsNoCycle();
    void removeLastMeasurement();
    void removeWithoutCycleDoesNothing();
    void finishTwiceSendsOnce();
    void finishWhileStartingWaitsForTheStart();
    void areaAndConfigLockedWhileActive();
    void cancelOutsideACycleChangesNothing();
    void cancelDropsTheAbortedCycle();
    void removedResultEndsTheAssessment();
    void finishDuringACycleKeepsWhatArrived();

private:
    // The slot is called by name through the meta-object system. Survey lives in the same thread,
    // so the call runs at once and its effects can be checked on the next line. A slot that cannot
    // be found by that name and argument makes invokeMethod return false, which fails the test.
    void answerStart(bool success) { QVERIFY(QMetaObject::invokeMethod(m_survey, "z_started", Q_ARG(bool, success))); }
    void answerMeasure() { QVERIFY(QMetaObject::invokeMethod(m_survey, "z_measured")); }
    void answerFinish() { QVERIFY(QMetaObject::invokeMethod(m_survey, "z_finished")); }
    void startActive();
    void measureCycle(int cycle, double value);

    Project *m_project = nullptr;
    Area *m_area = nullptr;
    Survey *m_survey = nullptr;
    // Start requests in order of arrival, kept so that a test can inspect what the worker would
    // have received.
    QList<SurveyStart> m_starts;
    int m_finishes = 0;
    int m_cancels = 0;
};

// Runs before each test, so no test sees the project, counters or requests of another. Area and
// config are both set here because a start without either is refused.
void TestSurvey::init()
{
    m_project = new Project;
    QVERIFY(m_project->create());
    m_area = m_project->sites().first()->areas().first();
    m_survey = new Survey;
    m_survey->setActiveArea(m_area);
    m_survey->setActiveConfig(m_project->firstConfig());
    m_starts.clear();
    m_finishes = 0;
    m_cancels = 0;
    connect(m_survey, &Survey::z_start, this, [this](const SurveyStart &start) { m_starts << start; });
    connect(m_survey, &Survey::z_finish, this, [this] { ++m_finishes; });
    connect(m_survey, &Survey::z_cancelMeasurement, this, [this] { ++m_cancels; });
}

// The kept requests go first, then the survey, and last the project that owns the area and config
// the survey was given.
void TestSurvey::cleanup()
{
    m_starts.clear();
    delete m_survey;
    delete m_project;
}

void TestSurvey::startActive()
{
    m_survey->start();
    answerStart(true);
    QVERIFY(m_survey->isActive());
}

// Plays one complete cycle: measure() opens it, one value arrives in the result, and the answer
// closes it. The caller passes the number the survey will give the cycle, which is one more than
// the current cycle(), or the value would belong to another cycle.
void TestSurvey::measureCycle(int cycle, double value)
{
    m_survey->measure(new Location(QPointF(cycle, cycle), nullptr));
    Measurement m;
    m.setCycle(cycle);
    m.setMetric(QStringLiteral("Downstream Data Goodput"));
    m.setQuantity(Quantity(value, Quantity::BitsPerSecond));
    m_survey->result()->addMeasurement(m);
    answerMeasure();
}

void TestSurvey::startNeedsAreaAndConfig()
{
    m_survey->setActiveArea(nullptr);
    m_survey->start();
    // The area is put back before the config is taken away, so the second start can be refused for
    // the missing config alone.
    m_survey->setActiveArea(m_area);
    m_survey->setActiveConfig(nullptr);
    m_survey->start();
    QVERIFY(m_starts.isEmpty());
    // A refused start must not leave an empty result behind in the area.
    QVERIFY(m_area->results().isEmpty());
}

// The second call comes before the worker has answered. The result exists and counts as running
// from the request on, not from the answer.
void TestSurvey::startTwiceMakesOneResult()
{
    m_survey->start();
    m_survey->start();
    QCOMPARE(m_starts.size(), 1);
    QCOMPARE(m_area->results().size(), 1);
    QVERIFY(m_survey->result()->isRunning());
    QCOMPARE(m_survey->feedback()->result(), m_survey->result());
}

// A failed start leaves its result in the area, no longer running. The next start makes another
// one instead of reusing it, hence two.
void TestSurvey::failedStartThenAnotherResult()
{
    QSignalSpy failed(m_survey, &Survey::startFailed);
    m_survey->start();
    answerStart(false);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!m_survey->isActive());
    QVERIFY(!m_survey->result()->isRunning());
    m_survey->start();
    QCOMPARE(m_area->results().size(), 2);
}

// The worker gets the record and private copies: later edits in the GUI thread do not
// reach what it reads.
void TestSurvey::startRequestCarriesCopies()
{
    m_survey->start();
    QCOMPARE(m_starts.size(), 1);
    const SurveyStart &start = m_starts.first();
    QCOMPARE(start.result.data(), static_cast<QObject *>(m_survey->result()));
    QVERIFY(start.defaultTrafficSlas);
    // The request carries the config as a plain object pointer, so the cast also proves that the
    // copy is a Config.
    auto *copy = qobject_cast<Config *>(start.planConfig.data());
    QVERIFY(copy);
    QVERIFY(copy != m_project->firstConfig());
    const int slas = copy->trafficSlasForHostType(QStringLiteral("Laptop")).size();
    // With no entries at the start, the comparison at the end would say little about copying.
    QVERIFY(slas > 0);
    Config *original = m_project->firstConfig();
    // Adds an entry to the original after the request went out. If both shared their data, the
    // copy's count would now differ from slas.
    original->createTrafficSla(original->trafficSlasForHostType(QStringLiteral("Laptop")).first());
    QCOMPARE(copy->trafficSlasForHostType(QStringLiteral("Laptop")).size(), slas);
}

void TestSurvey::secondMeasureIgnored()
{
    startActive();
    QSignalSpy measuring(m_survey, &Survey::measuring);
    QSignalSpy sent(m_survey, &Survey::z_measure);
    m_survey->measure(new Location(QPointF(1, 1), nullptr));
    // Refused because cycle 1 is still open. The result does not take the location over, so the
    // test deletes it below; accepted ones are left to the result.
    auto *ignored = new Location(QPointF(2, 2), nullptr);
    m_survey->measure(ignored);
    QCOMPARE(measuring.count(), 1);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(m_survey->result()->locations().size(), 1);
    delete ignored;
}

// A click far beside the drawing (the view zoomed far out) would save a location no
// file may hold: it starts no cycle, and the next one on the drawing does.
void TestSurvey::spotBeyondTheBoundStartsNoCycle()
{
    startActive();
    QSignalSpy sent(m_survey, &Survey::z_measure);
    // The bound is inclusive: 2000001 is refused, while 2000000 further down is accepted.
    auto *beside = new Location(QPointF(2000001, 10), nullptr);
    m_survey->measure(beside);
    QCOMPARE(sent.count(), 0);
    // A refused spot uses up no cycle number.
    QCOMPARE(m_survey->cycle(), 0);
    QVERIFY(m_survey->result()->locations().isEmpty());
    delete beside;
    m_survey->measure(new Location(QPointF(2000000, 10), nullptr));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(m_survey->result()->locations().size(), 1);
}

// Removing a cycle takes away its location, its measurements and its feedback element, and frees
// its number. After cycles 1 to 3 the count falls to 2, and the next request carries 3 again.
void TestSurvey::removeLastMeasurement()
{
    startActive();
    for (int cycle = 1; cycle <= 3; ++cycle)
        measureCycle(cycle, cycle);
    QCOMPARE(m_survey->feedback()->elements().size(), 3);
    QSignalSpy removed(m_survey->feedback(), &Feedback::lastElementRemoved);
    m_survey->removeLastMeasurement();
    QCOMPARE(m_survey->cycle(), 2);
    QCOMPARE(m_survey->result()->locations().size(), 2);
    QCOMPARE(m_survey->result()->cycleCount(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(m_survey->feedback()->elements().size(), 2);
    QSignalSpy sent(m_survey, &Survey::z_measure);
    m_survey->measure(new Location(QPointF(9, 9), nullptr));
    // The first argument of z_measure is the cycle number.
    QCOMPARE(sent.first().first().toInt(), 3);
}

// With no cycle to remove the count has to stay at 0 and not fall below it.
void TestSurvey::removeWithoutCycleDoesNothing()
{
    startActive();
    m_survey->removeLastMeasurement();
    QCOMPARE(m_survey->cycle(), 0);
    QCOMPARE(m_survey->result()->cycleCount(), 0);
}

void TestSurvey::finishTwiceSendsOnce()
{
    startActive();
    m_survey->finish();
    m_survey->finish();
    // The survey stays active until the worker answers, so the second call meets a finish that is
    // already under way.
    QCOMPARE(m_finishes, 1);
    QSignalSpy finished(m_survey, &Survey::finished);
    answerFinish();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_survey->isActive());
    QVERIFY(!m_survey->result()->isRunning());
}

// Stop pressed before the Surveyor answered the start is not lost; after a failed
// start there is nothing to finish, and the next start is not finished by it.
void TestSurvey::finishWhileStartingWaitsForTheStart()
{
    QSignalSpy started(m_survey, &Survey::started);
    m_survey->start();
    m_survey->finish();
    // The finish is held back here and goes out once the start has been answered with success.
    QCOMPARE(m_finishes, 0);
    answerStart(true);
    QCOMPARE(started.count(), 1);
    QCOMPARE(m_finishes, 1);
    answerFinish();
    QVERIFY(!m_survey->isActive());

    // Second round: the failed start also discards the waiting finish. m_finishes stays at the 1
    // from the first round, even after the third start succeeds.
    m_survey->start();
    m_survey->finish();
    answerStart(false);
    QCOMPARE(m_finishes, 1);
    m_survey->start();
    answerStart(true);
    QCOMPARE(m_finishes, 1);
    QVERIFY(m_survey->isActive());
}

void TestSurvey::areaAndConfigLockedWhileActive()
{
    startActive();
    // A real area of the same site, so the refusal can only come from the running assessment.
    Area *other = m_project->sites().first()->createArea();
    QVERIFY(!m_survey->setActiveArea(other));
    QCOMPARE(m_survey->activeArea(), m_area);
    QVERIFY(!m_survey->setActiveConfig(nullptr));
    QVERIFY(m_survey->activeConfig());
}

// Outside a running cycle a cancel would count the cycle below the closed ones.
void TestSurvey::cancelOutsideACycleChangesNothing()
{
    startActive();
    m_survey->cancelMeasurement();
    QCOMPARE(m_survey->cycle(), 0);
    QCOMPARE(m_cancels, 0);
    // Now one cycle is closed and none is open. Cancelling here must not take the count from 1 to
    // 0.
    measureCycle(1, 5);
    m_survey->cancelMeasurement();
    QCOMPARE(m_survey->cycle(), 1);
    QCOMPARE(m_cancels, 0);
}

// Cancelling lowers the count at once, but the worker may still deliver values until it answers.
// Here cycle 3 is aborted, a value for it arrives late, and the answer clears it away, leaving the
// two closed cycles.
void TestSurvey::cancelDropsTheAbortedCycle()
{
    startActive();
    measureCycle(1, 5);
    measureCycle(2, 6);
    m_survey->measure(new Location(QPointF(3, 3), nullptr));
    m_survey->cancelMeasurement();
    QCOMPARE(m_cancels, 1);
    QCOMPARE(m_survey->cycle(), 2);
    Measurement late;
    late.setCycle(3);
    late.setMetric(QStringLiteral("Downstream Data Goodput"));
    late.setQuantity(Quantity(7, Quantity::BitsPerSecond));
    m_survey->result()->addMeasurement(late);
    QSignalSpy measured(m_survey, &Survey::measured);
    answerMeasure();
    // The signal reports the last cycle that still counts, not the aborted one.
    QCOMPARE(measured.first().first().toInt(), 2);
    Result *result = m_survey->result();
    QCOMPARE(result->cycleCount(), 2);
    QCOMPARE(result->locations().size(), 2);
    QCOMPARE(result->measurements().size(), 2);
    QCOMPARE(m_survey->feedback()->elements().size(), 2);
    QSignalSpy sent(m_survey, &Survey::z_measure);
    m_survey->measure(new Location(QPointF(4, 4), nullptr));
    // The aborted number is given out again, which works only because its late value was dropped.
    QCOMPARE(sent.first().first().toInt(), 3);
}

// The result can be deleted from outside while the assessment runs. The survey then lets go of it,
// clears the feedback and asks the worker to finish without a call to finish().
void TestSurvey::removedResultEndsTheAssessment()
{
    startActive();
    measureCycle(1, 5);
    delete m_survey->result();
    QVERIFY(!m_survey->result());
    QCOMPARE(m_finishes, 1);
    QVERIFY(!m_survey->feedback()->result());
    // Until this answer comes the worker is still busy with the assessment, even though its result
    // is gone.
    answerFinish();
    QVERIFY(!m_survey->isActive());
    // The late answer of a cycle finds no record and harms nothing.
    answerMeasure();
}

// The worker answers the finish and never the open cycle. That one answer has to end the cycle
// too, or the survey would count as measuring and refuse the next spot. The value that had arrived
// is kept.
void TestSurvey::finishDuringACycleKeepsWhatArrived()
{
    startActive();
    m_survey->measure(new Location(QPointF(1, 1), nullptr));
    Measurement m;
    m.setCycle(1);
    m.setMetric(QStringLiteral("Signal Strength"));
    m.setQuantity(Quantity(-50, Quantity::RSSI));
    m_survey->result()->addMeasurement(m);
    m_survey->finish();
    answerFinish();
    QVERIFY(!m_survey->isMeasuring());
    QCOMPARE(m_survey->result()->cycleCount(), 1);
    QCOMPARE(m_survey->result()->measurements().size(), 1);
    // The next assessment measures again.
    startActive();
    QSignalSpy sent(m_survey, &Survey::z_measure);
    m_survey->measure(new Location(QPointF(2, 2), nullptr));
    QCOMPARE(sent.count(), 1);
}

QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
