// The scenes a viewer keeps: the one on show always, the ones before it within the
// byte budget, none once their layers are gone.
#include "heatmapfixture.h"
#include "heatvorn.h"
#include "layer.h"
#include "layerscene.h"
#include "layerscenecache.h"

#include <QPointer>
#include <QtTest>

class TestLayerSceneCache : public QObject
{
    Q_OBJECT

private slots:
    // The rows give the budget as a number of scenes; the test turns it into bytes once it has
    // measured one.
    void switchingThroughTheLayersKeepsTheBudget_data();
    void switchingThroughTheLayersKeepsTheBudget();
    void aLayerShownAgainFromTheCacheIsNotPaintedAgain();
    void aDestroyedAssessmentFreesEveryScene();
    void clearReleasesEveryScene();
};

void TestLayerSceneCache::switchingThroughTheLayersKeepsTheBudget_data()
{
    QTest::addColumn<int>("scenesInBudget");
    // A budget of 0 bytes still keeps the scene on show, so qMax(1, 0) allows one layer.
    QTest::newRow("the shown one only") << 0;
    QTest::newRow("room for one more") << 2;
    QTest::newRow("room for five") << 5;
}

void TestLayerSceneCache::switchingThroughTheLayersKeepsTheBudget()
{
    QFETCH(int, scenesInBudget);
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    // Eight layers show it; every one painted costs time.
    const QList<Layer *> layers = Fixture::allLayers(heatVorn.tree()).mid(0, 8);
    QCOMPARE(layers.size(), 8);
    // Every scene of this tree holds the same picture and about as many items.
    const qint64 largest = [&] {
        qint64 most = 0;
        for (Layer *layer : layers) {
            most = qMax(most, layer->scene()->footprint());
            // Released after measuring, because a layer not yet shown is absent from the cache and
            // is expected below to hold no scene.
            layer->releaseScene();
        }
        return most;
    }();
    // A footprint near 0 would make the three budgets all but equal and the rows would test the
    // same thing.
    QVERIFY(largest > 600 * 400 * 4);
    LayerSceneCache cache(scenesInBudget * largest);
    for (Layer *layer : layers) {
        LayerScene *scene = cache.show(layer);
        QVERIFY(scene);
        QCOMPARE(scene, layer->paintedScene());
        QCOMPARE(cache.layers().last(), layer);
        // The bound leans on near-equal footprints: six scenes would fit into five times the
        // largest only if they averaged at most 5/6 of it.
        QVERIFY(cache.layers().size() <= qMax(1, scenesInBudget));
        // A lone scene may exceed the budget; from two scenes on, the bytes must keep within it.
        QVERIFY(cache.layers().size() == 1 || cache.bytes() <= scenesInBudget * largest);
        // What the cache let go holds no scene.
        for (Layer *other : layers) {
            if (!cache.layers().contains(other))
                QVERIFY(!other->paintedScene());
        }
    }
    // Asks for 0, 2 and 2 layers in the three rows, so a cache that kept only the shown scene
    // would fail the last two.
    QVERIFY(cache.layers().size() >= qMin(scenesInBudget, 2));
    delete area;
}

void TestLayerSceneCache::aLayerShownAgainFromTheCacheIsNotPaintedAgain()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    Layer *first = heatVorn.tree()->layers().at(0);
    Layer *second = heatVorn.tree()->layers().at(1);
    LayerSceneCache cache;
    LayerScene *scene = cache.show(first);
    // The item is compared as well as the scene, since a scene could keep its address and still
    // have its items rebuilt.
    QGraphicsItem *item = scene->items().first();
    cache.show(second);
    QCOMPARE(cache.show(first), scene);
    QCOMPARE(scene->items().first(), item);
    // The list runs from the longest unseen to the one on show, so showing the first again moves
    // it behind the second.
    QCOMPARE(cache.layers(), (QList<Layer *>{second, first}));
    delete area;
}

void TestLayerSceneCache::aDestroyedAssessmentFreesEveryScene()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    // On the heap and watched by a QPointer: the test never deletes it, but expects it to go once
    // the area is deleted.
    QPointer<HeatVorn> heatVorn = new HeatVorn;
    heatVorn->generate(result);
    LayerSceneCache cache;
    QList<QPointer<LayerScene>> scenes;
    for (Layer *layer : Fixture::allLayers(heatVorn->tree()).mid(0, 4))
        scenes << cache.show(layer);
    QCOMPARE(cache.layers().size(), 4);
    delete area;
    // Waits with the event loop running, so a deletion that is queued rather than immediate also
    // counts.
    QTRY_VERIFY(!heatVorn);
    // The cache outlives its layers here, so it has to forget them without being told by the test.
    QVERIFY(cache.layers().isEmpty());
    QCOMPARE(cache.bytes(), 0);
    for (const QPointer<LayerScene> &scene : qAsConst(scenes))
        QVERIFY(!scene);
}

void TestLayerSceneCache::clearReleasesEveryScene()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    LayerSceneCache cache;
    const QList<Layer *> layers = Fixture::allLayers(heatVorn.tree()).mid(0, 4);
    for (Layer *layer : layers)
        cache.show(layer);
    cache.clear();
    QVERIFY(cache.layers().isEmpty());
    // The layers are still alive after clear(), so each can be asked, the one shown last included.
    for (Layer *layer : layers)
        QVERIFY(!layer->paintedScene());
    delete area;
}

QTEST_MAIN(TestLayerSceneCache)
#include "tst_layerscenecache.moc"
