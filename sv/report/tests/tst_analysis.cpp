/*
 * Checks how Analysis makes, shares, activates, rebuilds and removes the HeatVorn trees of
 * assessments. Each test gets a fresh Area and Analysis, builds a small assessment or a long walk,
 * and watches the outcome through signal spies and guarded pointers. Trees are deleted through the
 * event loop, so tests wait for a QPointer to become null instead of checking it right after the
 * call. The stepwise test compares element counts with a tree generated in one go, to tell a whole
 * tree from a partial one.
 */
#include "analysis.h"

#include "heatmapfixture.h"

#include "document/area.h"
#include "document/result.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// An assessment of one cycle with one measured value.
Result *assessment(Area *area)
{
    // The location and the measurement must lie between start and end of the same cycle, here 1,
    // to form a complete cycle.
    Result *result = area->createResult();
    result->measureStart(1);
    result->addLocation(new Location(QPointF(10, 10), nullptr));
    Measurement m;
    m.setCycle(1);
    m.setMetric(QStringLiteral("SNR"));
    m.setQuantity(Quantity(20, Quantity::CCI));
    result->addMeasurement(m);
    result->measureEnd(1);
    return result;
}

// Sums the elements over all layers of the tree. A tree still being filled is expected to give a
// smaller sum than a finished one, which makes the number a cheap test of completeness.
int elementCount(const HeatVorn *heatVorn)
{
    int count = 0;
    for (const Layer *layer : Fixture::allLayers(heatVorn->tree()))
        count += layer->elements().size();
    return count;
}

} // namespace

// The keeper of one layer tree per assessment and of the active one.
class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, so no tree or active
    // state passes from one test to the next.
    void init();
    void cleanup();
    void generateOncePerResult();
    void findUnknownResult();
    void changedResultRebuildsTheTree();
    void setActive();
    void clearSignalsOnlyWithAnActiveTree();
    void regenerateTheActiveTree();
    void regeneratedAnnouncesOnlyAWholeTree();
    void removeByResultOrTree();
    void removeIsRefusedWhileMeasuring();
    void destroyedResultTakesItsTree();

private:
    Area *m_area = nullptr;
    Analysis *m_analysis = nullptr;
};

void TestAnalysis::init()
{
    m_area = new Area;
    m_analysis = new Analysis;
}

void TestAnalysis::cleanup()
{
    // The analysis goes first: it owns the trees, and these are built from results that belong to
    // the area's assessments.
    delete m_analysis;
    delete m_area;
}

void TestAnalysis::generateOncePerResult()
{
    QCOMPARE(m_analysis->objectName(), QStringLiteral("analysis"));
    Result *result = assessment(m_area);
    QVERIFY(!m_analysis->generate(nullptr));
    HeatVorn *first = m_analysis->generate(result);
    QVERIFY(first);
    QCOMPARE(first->parent(), m_analysis);
    // A second call must hand back the existing tree, not build another; the list below confirms
    // that only one is kept.
    QCOMPARE(m_analysis->generate(result), first);
    QCOMPARE(m_analysis->heatVorns(), HeatVornList{first});
    QCOMPARE(m_analysis->find(result), first);
    // Generating a tree doesn't make it the active one; that takes setActive().
    QVERIFY(!m_analysis->active());
    QCOMPARE(first->tree()->layers().size(), 2);
}

void TestAnalysis::findUnknownResult()
{
    Result *result = assessment(m_area);
    QVERIFY(!m_analysis->find(result));
}

void TestAnalysis::changedResultRebuildsTheTree()
{
    Result *result = assessment(m_area);
    HeatVorn *heatVorn = m_analysis->generate(result);
    QSignalSpy cleared(heatVorn, &HeatVorn::cleared);
    // The guarded pointer turns null when the layer is destroyed, which proves that the old layers
    // were replaced and not just refilled. The HeatVorn itself stays the same object.
    QPointer<Layer> client = heatVorn->tree()->layers().first();
    result->setName(QStringLiteral("renamed"));
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!client);
    QCOMPARE(heatVorn->tree()->layers().size(), 2);
    // and again: the tree keeps following its assessment
    result->setName(QStringLiteral("renamed again"));
    QCOMPARE(cleared.count(), 2);
}

void TestAnalysis::setActive()
{
    Result *result = assessment(m_area);
    HeatVorn *heatVorn = m_analysis->generate(result);
    QSignalSpy changed(m_analysis, &Analysis::activeChanged);
    m_analysis->setActive(heatVorn);
    // Setting the same tree again must stay silent, hence one signal for two calls.
    m_analysis->setActive(heatVorn);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_analysis->active(), heatVorn);
    m_analysis->setActive(nullptr);
    QCOMPARE(changed.count(), 2);
    // Deactivating is announced as well, with a null tree as the argument.
    QCOMPARE(changed.last().first().value<HeatVorn *>(), nullptr);

    // A tree made elsewhere is adopted when it becomes active, so it is deleted along with the
    // analysis and not by the test.
    auto *foreign = new HeatVorn;
    m_analysis->setActive(foreign);
    QCOMPARE(foreign->parent(), m_analysis);
}

void TestAnalysis::clearSignalsOnlyWithAnActiveTree()
{
    Result *result = assessment(m_area);
    QPointer<HeatVorn> heatVorn = m_analysis->generate(result);
    QSignalSpy changed(m_analysis, &Analysis::activeChanged);
    m_analysis->clear();
    // No tree was active, so there is no change to announce, though the tree is still deleted.
    QCOMPARE(changed.count(), 0);
    QTRY_VERIFY(!heatVorn);

    heatVorn = m_analysis->generate(result);
    m_analysis->setActive(heatVorn);
    // setActive() has just signalled; forgetting that leaves only the signal of clear() to be
    // counted.
    changed.clear();
    m_analysis->clear();
    QCOMPARE(changed.count(), 1);
    // The active tree is unset at once, before the event loop deletes the object.
    QVERIFY(!m_analysis->active());
    QTRY_VERIFY(!heatVorn);
}

void TestAnalysis::regenerateTheActiveTree()
{
    QSignalSpy regenerated(m_analysis, &Analysis::regenerated);
    // With no active tree, regenerate() has nothing to do and must not signal.
    m_analysis->regenerate();
    QCOMPARE(regenerated.count(), 0);
    Result *result = assessment(m_area);
    HeatVorn *heatVorn = m_analysis->generate(result);
    m_analysis->setActive(heatVorn);
    QSignalSpy cleared(heatVorn, &HeatVorn::cleared);
    m_analysis->regenerate();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(regenerated.count(), 1);
    QCOMPARE(regenerated.first().first().value<HeatVorn *>(), heatVorn);
}

// A large assessment too: regenerate() leaves the whole tree when it returns, and
// regenerated() never tells of a tree still being computed, in steps or not.
void TestAnalysis::regeneratedAnnouncesOnlyAWholeTree()
{
    Area *area = Fixture::area(this, QSize(1000, 600));
    // Twice the stepwise threshold makes the assessment long enough for prepare() to work in
    // steps, which isGenerating() confirms below.
    Result *result = Fixture::walkAssessment(area, 2 * HeatVorn::stepwiseFromCycles);
    HeatVorn atOnce;
    atOnce.generate(result);
    const int whole = elementCount(&atOnce);
    // Guards the comparisons that follow: with a count of zero, an empty tree would pass as a
    // whole one.
    QVERIFY(whole > 0);

    // The page's way in: a tree computed in steps.
    HeatVorn *heatVorn = m_analysis->prepare(result);
    QVERIFY(heatVorn->isGenerating());
    m_analysis->setActive(heatVorn);
    QList<int> announced;
    // A failed check in here leaves only the lambda, before the count is appended, so the
    // comparisons of the announced list fail too.
    connect(m_analysis, &Analysis::regenerated, this, [&](HeatVorn *tree) {
        QCOMPARE(tree, heatVorn);
        QVERIFY(!tree->isGenerating());
        announced << elementCount(tree);
    });

    // Called while the steps are still running: it must finish the tree before it returns, and
    // announce it just once.
    m_analysis->regenerate();
    QVERIFY(!heatVorn->isGenerating());
    QCOMPARE(elementCount(heatVorn), whole);
    QCOMPARE(announced, QList<int>{whole});

    // Its own change rebuilds the tree in steps, unannounced.
    result->setName(QStringLiteral("renamed"));
    QVERIFY(heatVorn->isGenerating());
    QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
    QCOMPARE(announced.size(), 1);

    // In steps on request: announced once, when complete.
    m_analysis->regenerateInSteps();
    QVERIFY(heatVorn->isGenerating());
    QCOMPARE(announced.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
    // Gives a late or doubled announcement time to arrive; without the wait, the comparison could
    // pass too early.
    QTest::qWait(50);
    QCOMPARE(announced, (QList<int>{whole, whole}));

    // A whole regeneration midway ends the steps and is announced once.
    m_analysis->regenerateInSteps();
    QVERIFY(heatVorn->isGenerating());
    m_analysis->regenerate();
    QCOMPARE(elementCount(heatVorn), whole);
    QTest::qWait(50);
    // The third entry comes from regenerate(). Had the interrupted steps announced themselves too,
    // there would be four.
    QCOMPARE(announced, (QList<int>{whole, whole, whole}));

    // A tree no longer active when it is complete is not announced.
    m_analysis->regenerateInSteps();
    QVERIFY(heatVorn->isGenerating());
    // Deactivated midway, the tree is still computed to its end, but the count of announcements
    // stays at three.
    m_analysis->setActive(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
    QTest::qWait(50);
    QCOMPARE(announced.size(), 3);
    delete area;
}

void TestAnalysis::removeByResultOrTree()
{
    Result *first = assessment(m_area);
    Result *second = assessment(m_area);
    QPointer<HeatVorn> a = m_analysis->generate(first);
    QPointer<HeatVorn> b = m_analysis->generate(second);
    // The cast picks the overload, as a bare nullptr would fit both the result and the tree
    // version. A null result must be ignored.
    m_analysis->remove(static_cast<Result *>(nullptr));
    m_analysis->remove(first);
    QVERIFY(a); // deleted through the event loop
    QTRY_VERIFY(!a);
    m_analysis->remove(b.data());
    QTRY_VERIFY(!b);

    // This tree lives on the stack, so remove() must not delete it.
    HeatVorn other;
    m_analysis->remove(&other); // not ours: ignored
}

void TestAnalysis::removeIsRefusedWhileMeasuring()
{
    Result *result = assessment(m_area);
    QPointer<HeatVorn> heatVorn = m_analysis->generate(result);
    result->setRunning(true);
    m_analysis->remove(result);
    // Lets the event loop run, so that a deletion wrongly scheduled by remove() would show up in
    // the next check.
    QTest::qWait(20);
    QVERIFY(heatVorn);
    result->setRunning(false);
    // The refusal isn't remembered as a pending removal; once measuring has ended, the caller has
    // to ask again.
    m_analysis->remove(result);
    QTRY_VERIFY(!heatVorn);
}

void TestAnalysis::destroyedResultTakesItsTree()
{
    Result *result = assessment(m_area);
    QPointer<HeatVorn> heatVorn = m_analysis->generate(result);
    m_analysis->setActive(heatVorn);
    // Deleting the result directly, without remove(), must also drop its tree and unset it as
    // active, or the analysis would keep a tree whose data is gone.
    delete result;
    QTRY_VERIFY(!heatVorn);
    QVERIFY(!m_analysis->active());
}

// Supplies main() with an application object, which the deferred deletions and stepwise computing
// need for their events. The moc include belongs here because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"
