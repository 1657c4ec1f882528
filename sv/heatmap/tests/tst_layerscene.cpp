#include "heatmapfixture.h"
#include "layer.h"
#include "layerscene.h"
#include "mapitems.h"

#include <QGraphicsLineItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

template <typename T>
QList<T *> itemsOf(QGraphicsScene *scene)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (auto *typed = dynamic_cast<T *>(item))
            found.append(typed);
    }
    return found;
}

// Segments sorted by where they start, so the path reads in cycle order.
QList<PathLineItem *> pathOf(QGraphicsScene *scene)
{
    QList<PathLineItem *> lines = itemsOf<PathLineItem>(scene);
    std::sort(lines.begin(), lines.end(), [](PathLineItem *a, PathLineItem *b) {
        return a->line().p1().x() < b->line().p1().x();
    });
    return lines;
}

bool isRoaming(const PathLineItem *line)
{
    return line->pen().color() == QColor(Qt::blue) && line->pen().widthF() == 4.0;
}

Layer *snrLayer(Result *result, const QString &station)
{
    Layer *layer = Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), station, QString(), true);
    layer->generate(result);
    return layer;
}

Measurement used(const QString &client, const QString &bssid)
{
    return Fixture::measurement(client, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None), QString(), bssid);
}

} // namespace

// What a layer's scene shows: picture, path, cycle marks and element circles.
class TestLayerScene : public QObject
{
    Q_OBJECT

private slots:
    void pathMarksTheRoamingLeg();
    void firstUsedBssidAfterEmptyCyclesRoams();
    void singleLocationHasNoPath();
    void switchesSurviveARebuild();
    void elementCircles();
    void missingElementIsAGreyDot();
    void removeDropsTheCycleAfterTheMenuReturns();
    void removeIsRefusedWhileMeasuring();
};

void TestLayerScene::pathMarksTheRoamingLeg()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    LayerScene *scene = layer->scene();
    QCOMPARE(itemsOf<PrerenderItem>(scene).size(), 1);
    QCOMPARE(itemsOf<PrerenderItem>(scene).first()->zValue(), -1000.0);
    QCOMPARE(itemsOf<CycleNumberItem>(scene).size(), 6);
    QCOMPARE(itemsOf<CyclePointItem>(scene).size(), 6);
    // The laptop moves from the first access point to the second at cycle 4.
    int roaming = 0;
    for (PathLineItem *line : itemsOf<PathLineItem>(scene)) {
        if (isRoaming(line)) {
            ++roaming;
            QCOMPARE(line->line().p2(), QPointF(500, 260) + layer->origin());
        } else {
            QCOMPARE(line->pen().color(), QColor(100, 100, 100));
            QCOMPARE(line->pen().widthF(), 2.0);
        }
        QCOMPARE(line->zValue(), 100.0);
    }
    QCOMPARE(itemsOf<PathLineItem>(scene).size(), 5);
    QCOMPARE(roaming, 1);
    delete area;
}

void TestLayerScene::firstUsedBssidAfterEmptyCyclesRoams()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {10, 10}, {});
    Fixture::addCycle(result, {20, 10}, {});
    Fixture::addCycle(result, {30, 10}, {used(c, QStringLiteral("b1"))});
    Fixture::addCycle(result, {40, 10}, {});
    Fixture::addCycle(result, {50, 10}, {used(c, QStringLiteral("b1"))});
    std::unique_ptr<Layer> layer(snrLayer(result, c));
    const QList<PathLineItem *> path = pathOf(layer->scene());
    QCOMPARE(path.size(), 4);
    QCOMPARE(isRoaming(path.at(0)), false);
    QCOMPARE(isRoaming(path.at(1)), true);
    QCOMPARE(isRoaming(path.at(2)), false); // no used BSSID: neither roams nor forgets b1
    QCOMPARE(isRoaming(path.at(3)), false);
    delete area;
}

void TestLayerScene::singleLocationHasNoPath()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    Fixture::addCycle(result, {10, 10}, {});
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("c")));
    LayerScene *scene = layer->scene();
    QVERIFY(itemsOf<PathLineItem>(scene).isEmpty());
    QCOMPARE(itemsOf<CycleNumberItem>(scene).size(), 1);
    QCOMPARE(itemsOf<CycleNumberItem>(scene).first()->text(), QStringLiteral("1"));
    QCOMPARE(itemsOf<CycleNumberItem>(scene).first()->pos(), QPointF(10, 10) + layer->origin());
    delete area;
}

void TestLayerScene::switchesSurviveARebuild()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    LayerScene *scene = layer->scene();
    scene->setVisiblePath(false);
    for (PathLineItem *line : itemsOf<PathLineItem>(scene))
        QVERIFY(!line->isVisible());
    scene->setVisibleCycle(false);
    layer->scene();
    for (PathLineItem *line : itemsOf<PathLineItem>(scene))
        QVERIFY(!line->isVisible());
    for (CycleNumberItem *number : itemsOf<CycleNumberItem>(scene))
        QVERIFY(!number->isVisible());
    scene->setVisibleCycle(true);
    for (CyclePointItem *point : itemsOf<CyclePointItem>(scene))
        QVERIFY(point->isVisible());
    delete area;
}

void TestLayerScene::elementCircles()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    const QList<ElementItem *> items = itemsOf<ElementItem>(layer->scene());
    QCOMPARE(items.size(), 6);
    const double r = 100.0;
    for (ElementItem *item : items) {
        const Element *element = layer->elements().at(item->cycle() - 1);
        QCOMPARE(item->rect(), QRectF(element->location().point() + layer->origin() - QPointF(r, r), QSizeF(2 * r, 2 * r)));
        QCOMPARE(item->zValue(), 1000.0 - element->quality());
        QCOMPARE(item->toolTip(), element->text().trimmed());
        QVERIFY(item->acceptHoverEvents());
        QVERIFY(!item->hoverDot()->isVisible());
    }
    delete area;
}

void TestLayerScene::missingElementIsAGreyDot()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {200, 200}, {});
    std::unique_ptr<Layer> layer(Layer::createMetric(QStringLiteral("Signal Strength"), QStringLiteral("Signal Strength"), c, QString(), true));
    layer->generate(result);
    const QList<ElementItem *> items = itemsOf<ElementItem>(layer->scene());
    QCOMPARE(items.size(), 1);
    const QPointF centre = QPointF(200, 200) + layer->origin();
    QCOMPARE(items.first()->rect(), QRectF(centre - QPointF(10, 10), QSizeF(20, 20)));
    QCOMPARE(items.first()->brush().color(), QColor(Qt::gray));
    QCOMPARE(items.first()->toolTip(), QStringLiteral("Network not seen at this point"));
    delete area;
}

void TestLayerScene::removeDropsTheCycleAfterTheMenuReturns()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    ElementItem *third = nullptr;
    for (ElementItem *item : itemsOf<ElementItem>(layer->scene())) {
        if (item->cycle() == 3)
            third = item;
    }
    QVERIFY(third);
    QSignalSpy removed(third, &ElementItem::removed);
    third->remove();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toInt(), 3);
    QCOMPARE(result->cycleCount(), 6); // not yet: the removal is queued
    QTRY_COMPARE(result->cycleCount(), 5);
    delete area;
}

void TestLayerScene::removeIsRefusedWhileMeasuring()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    result->setRunning(true);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    ElementItem *item = itemsOf<ElementItem>(layer->scene()).first();
    QVERIFY(!item->canRemove());
    QSignalSpy removed(item, &ElementItem::removed);
    item->remove();
    QCOMPARE(removed.count(), 0);
    QTest::qWait(20);
    QCOMPARE(result->cycleCount(), 6);
    result->setRunning(false);
    QVERIFY(item->canRemove());
    delete area;
}

QTEST_MAIN(TestLayerScene)
#include "tst_layerscene.moc"
