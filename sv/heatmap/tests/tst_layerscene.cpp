/*
 * Checks the scene that a layer builds: the picture at the bottom, the element circles, the path
 * and the cycle marks, with their geometry, colours, stacking and mouse behaviour. Most cases
 * generate a layer from a fixture result, ask it for its scene, and then read the items' own lists
 * or the pixels of a rendered image. Items lie at the measured locations shifted by the layer's
 * origin, so expected points add that origin. Layers are used while their result is alive, and
 * removal of a cycle goes from the circles' item through the event loop to the result.
 */
#include "heatmapfixture.h"
#include "layer.h"
#include "layerscene.h"
#include "mapitems.h"

#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

// QTest columns store their values as QVariant, which needs the type declared here, at global
// scope and before its first use in addColumn.
Q_DECLARE_METATYPE(QVector<CycleMark>)

namespace {

// Gives the items in stacking order, lowest first. The dynamic_cast works for any item class, with
// no need for it to override type().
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

// The layer comes back generated and without an owner; callers put it in a unique_ptr.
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

// One flag per leg in walking order, so a path through n locations gives n - 1 flags.
QList<bool> roamingOf(const LayerScene *scene)
{
    QList<bool> roaming;
    for (const PathLeg &leg : scene->pathItem()->legs())
        roaming << leg.roaming;
    return roaming;
}

// The laptop's SNR layer of the ward assessment; the area owns the assessment.
struct WardSnr
{
    // Members are initialised in the order they are declared, and each needs the one before it:
    // the result needs the area and the layer needs the result. Reordering the fields would break
    // this.
    explicit WardSnr(QObject *parent)
        : area(Fixture::area(parent)), result(Fixture::wardAssessment(area)),
          layer(snrLayer(result, QStringLiteral("laptop-1")))
    {
    }
    // The layer goes first because the result it was generated from dies with the area. Left to
    // itself, the unique_ptr would be destroyed only after this body.
    ~WardSnr()
    {
        layer.reset();
        delete area;
    }
    Area *area;
    Result *result;
    std::unique_ptr<Layer> layer;
};

// The scene in a view on screen, as the page shows it.
bool showInView(QGraphicsView &view, QGraphicsScene *scene)
{
    // The view does not take ownership of the scene, so callers declare the view after the layer
    // and it is destroyed first.
    view.setScene(scene);
    view.resize(900, 700);
    view.show();
    // False means the window did not appear in time; mouse positions mean nothing before that.
    return QTest::qWaitForWindowExposed(&view);
}

QImage rendered(QGraphicsScene *scene)
{
    // The image has the size of the scene rectangle, so one scene unit is one pixel and callers
    // can use scene points as pixel positions.
    QImage image(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
    // A new QImage has undefined content, so it has to be filled before anything is drawn on it.
    image.fill(Qt::white);
    QPainter painter(&image);
    scene->render(&painter, QRectF(), scene->sceneRect());
    return image;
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
    void marksAndPathArePainted();
    void pathInPartIsPathInWhole_data();
    void pathInPartIsPathInWhole();
    void marksBoundEveryNumber_data();
    void marksBoundEveryNumber();
    void elementCircles();
    void theWorseOfOverlappingCirclesIsOnTop();
    void hoverShowsTheTextAndTheCentre();
    void missingElementIsAGreyDot();
    void removeDropsTheCycleAfterTheMenuReturns();
    void removeIsRefusedWhileMeasuring();
};

void TestLayerScene::pathMarksTheRoamingLeg()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    LayerScene *scene = layer->scene();
    QCOMPARE(itemsOf<PrerenderItem>(scene).size(), 1);
    QCOMPARE(itemsOf<PrerenderItem>(scene).first()->zValue(), -1000.0);
    // The four are the picture, the circles, the path and the marks: one item draws all six
    // circles.
    QCOMPARE(scene->items().size(), 4);
    QCOMPARE(scene->cycleMarksItem()->marks().size(), 6);
    QCOMPARE(scene->cycleMarksItem()->zValue(), 101.0);
    QCOMPARE(scene->pathItem()->zValue(), 100.0);
    // The laptop moves from the first access point to the second at cycle 4.
    const QVector<PathLeg> legs = scene->pathItem()->legs();
    QCOMPARE(legs.size(), 5);
    // Six locations give five legs, and leg i runs from cycle i + 1 to cycle i + 2. The leg that
    // ends at cycle 4 therefore has index 2.
    QCOMPARE(roamingOf(scene), (QList<bool>{false, false, true, false, false}));
    QCOMPARE(legs.at(2).line.p2(), QPointF(500, 260) + layer->origin());
    // The path has no breaks: each leg starts where the one before it ended.
    for (int i = 1; i < legs.size(); ++i)
        QCOMPARE(legs.at(i).line.p1(), legs.at(i - 1).line.p2());
    QCOMPARE(PathItem::pen(false).color(), QColor(100, 100, 100));
    QCOMPARE(PathItem::pen(false).widthF(), 2.0);
    QCOMPARE(PathItem::pen(true).color(), QColor(Qt::blue));
    QCOMPARE(PathItem::pen(true).widthF(), 4.0);
    QCOMPARE(PathItem::pen(true).capStyle(), Qt::RoundCap);
}

// The first BSSID seen counts as a change, even after cycles without one. The leg to cycle 2 has
// none and stays false, the leg to cycle 3 brings b1 and is true, and the leg to cycle 5 finds b1
// again and is false.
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
    // No used BSSID at cycle 4: it neither roams nor forgets b1.
    QCOMPARE(roamingOf(layer->scene()), (QList<bool>{false, true, false, false}));
    delete area;
}

// A leg needs two locations, so one cycle gives an empty path; the path item still exists and the
// mark is still drawn, numbered from 1.
void TestLayerScene::singleLocationHasNoPath()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    Fixture::addCycle(result, {10, 10}, {});
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("c")));
    LayerScene *scene = layer->scene();
    QVERIFY(scene->pathItem()->legs().isEmpty());
    QCOMPARE(scene->cycleMarksItem()->marks().size(), 1);
    QCOMPARE(scene->cycleMarksItem()->marks().first().cycle, 1);
    QCOMPARE(scene->cycleMarksItem()->marks().first().at, QPointF(10, 10) + layer->origin());
    delete area;
}

void TestLayerScene::switchesSurviveARebuild()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    LayerScene *scene = layer->scene();
    scene->setVisiblePath(false);
    QVERIFY(!scene->pathItem()->isVisible());
    scene->setVisibleCycle(false);
    // The scene is asked for again with both switches off, and they must still hold afterwards.
    // The items are fetched anew from the scene after this call, not kept from before it.
    layer->scene();
    QVERIFY(!scene->pathItem()->isVisible());
    QVERIFY(!scene->cycleMarksItem()->isVisible());
    scene->setVisibleCycle(true);
    QVERIFY(scene->cycleMarksItem()->isVisible());
}

// The path and the marks reach the picture the report and the page show: the number
// in dark blue beside each location, the point in black on it, the legs in grey and blue.
void TestLayerScene::marksAndPathArePainted()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    LayerScene *scene = layer->scene();
    const QImage shown = rendered(scene);
    const CycleMark first = scene->cycleMarksItem()->marks().first();
    // The first grey leg starts at this very point, but the marks lie above the path, at 101
    // against 100, so black wins.
    QCOMPARE(QColor(shown.pixel(first.at.toPoint())), QColor(Qt::black));
    const QRect number = scene->cycleMarksItem()->numberRect(first).toAlignedRect();
    // Smoothed glyph edges blend with the background, so the search is for at least one pure dark
    // blue pixel anywhere in the number's rectangle.
    bool darkBlue = false;
    for (int y = number.top(); y <= number.bottom(); ++y) {
        for (int x = number.left(); x <= number.right(); ++x)
            darkBlue = darkBlue || QColor(shown.pixel(x, y)) == QColor(Qt::darkBlue);
    }
    QVERIFY(darkBlue);
    const PathLeg roamingLeg = scene->pathItem()->legs().at(2);
    QCOMPARE(QColor(shown.pixel(roamingLeg.line.center().toPoint())), QColor(Qt::blue));
    const PathLeg greyLeg = scene->pathItem()->legs().at(0);
    QCOMPARE(QColor(shown.pixel(greyLeg.line.center().toPoint())), QColor(100, 100, 100));

    scene->setVisibleCycle(false);
    scene->setVisiblePath(false);
    // The second picture, with both switches off, shows that the black and the blue came from the
    // marks and the path and not from the picture beneath them.
    const QImage bare = rendered(scene);
    QVERIFY(QColor(bare.pixel(first.at.toPoint())) != QColor(Qt::black));
    QVERIFY(QColor(bare.pixel(roamingLeg.line.center().toPoint())) != QColor(Qt::blue));
}

// The path drawn through a window of the view, as a repaint of part of it draws it,
// shows what drawing it whole shows there, whatever the zoom.
void TestLayerScene::pathInPartIsPathInWhole_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("as drawn") << 1.0;
    QTest::newRow("zoomed out") << 0.4;
    QTest::newRow("zoomed in") << 3.0;
}

void TestLayerScene::pathInPartIsPathInWhole()
{
    QFETCH(double, zoom);
    // Long legs across the window with both ends outside, a roaming one among them,
    // legs that end just outside it, one that stays at its place and one far away.
    const QVector<QPointF> walk{{-300, 40},  {700, 260}, {20, 330},  {430, -80}, {401, 95},
                                {119, 203}, {119, 203}, {-40, 170}, {900, 900}};
    QVector<PathLeg> legs;
    // Leg i joins points i - 1 and i, so the roaming one runs from (20, 330) to (430, -80). The
    // points at x 401 and 119 lie just outside the window, which spans 120.3 to 400.5, and the
    // repeated point gives a leg of zero length.
    for (int i = 1; i < walk.size(); ++i)
        legs.append({QLineF(walk.at(i - 1), walk.at(i)), i == 3});
    PathItem path(legs);
    const QRectF window(120.3, 96.6, 280.2, 160.5); // in the path's own coordinates

    // The item is painted directly, without a scene, and the exposed rectangle is the only thing
    // that differs between the two drawings. The painter has no clip, so the partial drawing may
    // differ from the whole one outside the window.
    auto draw = [&](const QRectF &exposed) {
        QImage image(QSize(1200, 1000), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(350, 150);
        painter.scale(zoom, zoom);
        QStyleOptionGraphicsItem option;
        option.exposedRect = exposed;
        path.paint(&painter, &option, nullptr);
        return image;
    };
    const QImage whole = draw(path.boundingRect());
    const QImage part = draw(window);
    // toAlignedRect rounds outwards, so the outermost pixels may lie only partly in the window and
    // are trimmed. At zoom 1 the window spans x 470.3 to 750.5, which rounds to pixels 470 to 750
    // and leaves 471 to 749 to compare.
    const QRect shown = QTransform().translate(350, 150).scale(zoom, zoom).mapRect(window).toAlignedRect().adjusted(1, 1, -1, -1);
    int painted = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const QRgb a = whole.pixel(x, y), b = part.pixel(x, y);
            painted += a != qRgb(255, 255, 255);
            // The cut legs round alike but for the last bits of a rim.
            QVERIFY2(qAbs(qRed(a) - qRed(b)) <= 4 && qAbs(qGreen(a) - qGreen(b)) <= 4 && qAbs(qBlue(a) - qBlue(b)) <= 4,
                     qPrintable(QStringLiteral("pixel %1,%2: %3 and %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16)));
        }
    }
    // Two blank pictures would agree as well, so the pixels that are not white are counted too.
    QVERIFY(painted > 100);
}

// The marks' bounds hold every number and point, also where a short number lies
// furthest right and a long one just left of it reaches further.
void TestLayerScene::marksBoundEveryNumber_data()
{
    QTest::addColumn<QVector<CycleMark>>("marks");
    QTest::newRow("one") << QVector<CycleMark>{{1, QPointF(10, 20)}};
    // The digit 7 starts at x 104 and 10000 at x 100, but the five digits reach further right, so
    // the rightmost mark alone does not give the right edge.
    QTest::newRow("long number left of a short one")
        << QVector<CycleMark>{{7, QPointF(104, 50)}, {10000, QPointF(100, 52)}, {3, QPointF(-20, -30)}};
    QTest::newRow("short number furthest") << QVector<CycleMark>{{12345, QPointF(0, 0)}, {8, QPointF(300, 10)}};
    QVector<CycleMark> many;
    // Multiplying and taking the remainder scatters the marks the same way on every run: cycle 1
    // lands at (839.5, 519.25). The largest product, 2000 times 104729, still fits in an int.
    for (int cycle = 1; cycle <= 2000; ++cycle)
        many.append({cycle, QPointF((cycle * 7919) % 997 - 100.5, (cycle * 104729) % 613 + 0.25)});
    QTest::newRow("many") << many;
}

void TestLayerScene::marksBoundEveryNumber()
{
    QFETCH(QVector<CycleMark>, marks);
    const CycleMarksItem item(marks);
    QRectF expected;
    // The expected bounds are built the slow way, as the union of every number's rectangle and a 4
    // by 4 square around each point. A mark at (10, 20) adds the square from (8, 18) to (12, 22),
    // and the item keeps a margin of 1 around the whole.
    for (const CycleMark &mark : marks)
        expected |= item.numberRect(mark) | QRectF(mark.at - QPointF(2, 2), QSizeF(4, 4));
    QCOMPARE(item.boundingRect(), expected.adjusted(-1, -1, 1, 1));
}

void TestLayerScene::elementCircles()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    ElementsItem *item = layer->scene()->elementsItem();
    QCOMPARE(item->circles().size(), 6);
    QVERIFY(item->acceptHoverEvents());
    QVERIFY(!item->hovered());
    const double r = 100.0;
    for (const ElementsItem::Circle &circle : item->circles()) {
        // Cycles count from 1 and the list from 0; this works because the assessment has an
        // element for every cycle.
        const Element *element = layer->elements().at(circle.cycle - 1);
        QCOMPARE(circle.centre, element->location().point() + layer->origin());
        QCOMPARE(circle.radius, r);
        // A lower quality gives a higher z: quality 30 lies at 970, above quality 80 at 920.
        QCOMPARE(circle.z, 1000.0 - element->quality());
        QCOMPARE(item->textOf(circle), element->text().trimmed());
        // Inside the rim the circle catches the pointer, outside it does not.
        QVERIFY(item->circleAt(circle.centre + QPointF(0, r - 1)));
        // The point is about 143 units from the centre, well beyond the radius of 100. A neighbour
        // may still hold it, so either no circle or a different one is accepted.
        QVERIFY(!item->circleAt(circle.centre + QPointF(r + 1, r + 1)) ||
                item->circleAt(circle.centre + QPointF(r + 1, r + 1)) != &circle);
    }
}

void TestLayerScene::theWorseOfOverlappingCirclesIsOnTop()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    ElementsItem *item = layer->scene()->elementsItem();
    // Where several circles hold a point the one of the worst element answers, and of
    // equals the later one.
    for (const ElementsItem::Circle &circle : item->circles()) {
        const ElementsItem::Circle *top = item->circleAt(circle.centre);
        QVERIFY(top);
        for (const ElementsItem::Circle &other : item->circles()) {
            // Equal z values are settled by place in the list, compared through the pointers, so
            // circleAt and circles() must refer to the same storage. The top circle passes by
            // being equal to itself.
            if (QLineF(other.centre, circle.centre).length() <= other.radius)
                QVERIFY(other.z < top->z || (other.z == top->z && &other <= top));
        }
    }
}

void TestLayerScene::hoverShowsTheTextAndTheCentre()
{
    WardSnr ward(this);
    Layer *layer = ward.layer.get();
    LayerScene *scene = layer->scene();
    QGraphicsView view;
    QVERIFY(showInView(view, scene));
    ElementsItem *item = scene->elementsItem();
    // The first circle may be covered at its own centre, so the one that answers there is the one
    // to hover over.
    const ElementsItem::Circle *top = item->circleAt(item->circles().first().centre);
    QTest::mouseMove(view.viewport(), view.mapFromScene(top->centre));
    // Hover events arrive through the event loop, so the state is polled until it changes.
    QTRY_COMPARE(item->hovered(), top);
    QCOMPARE(item->toolTip(), item->textOf(*top));
    QVERIFY(!item->toolTip().isEmpty());
    // Away from every circle neither text nor dot.
    QTest::mouseMove(view.viewport(), view.mapFromScene(item->boundingRect().bottomRight() + QPointF(30, 30)));
    QTRY_VERIFY(!item->hovered());
    QVERIFY(item->toolTip().isEmpty());
}

// The station has no signal measurement at its only cycle. The element still gets a circle, but
// one with a radius of 10 instead of 100 and a text that says so; 9 units from the centre is
// inside it and 11 is outside.
void TestLayerScene::missingElementIsAGreyDot()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {200, 200}, {});
    std::unique_ptr<Layer> layer(Layer::createMetric(QStringLiteral("Signal Strength"), QStringLiteral("Signal Strength"), c, QString(), true));
    layer->generate(result);
    LayerScene *scene = layer->scene();
    ElementsItem *item = scene->elementsItem();
    QCOMPARE(item->circles().size(), 1);
    const QPointF centre = QPointF(200, 200) + layer->origin();
    QVERIFY(item->circles().first().missing);
    QCOMPARE(item->circles().first().radius, 10.0);
    QCOMPARE(item->textOf(item->circles().first()), QStringLiteral("Network not seen at this point"));
    QVERIFY(item->circleAt(centre + QPointF(9, 0)));
    QVERIFY(!item->circleAt(centre + QPointF(11, 0)));
    // The cycle's number is drawn beside the location and could cover the sampled pixel, so the
    // marks are hidden first.
    scene->setVisibleCycle(false);
    QCOMPARE(QColor(rendered(scene).pixel((centre + QPointF(6, 0)).toPoint())), QColor(Qt::gray));
    delete area;
}

void TestLayerScene::removeDropsTheCycleAfterTheMenuReturns()
{
    WardSnr ward(this);
    Result *result = ward.result;
    Layer *layer = ward.layer.get();
    LayerScene *scene = layer->scene();
    QGraphicsView view;
    QVERIFY(showInView(view, scene));
    ElementsItem *item = scene->elementsItem();
    const ElementsItem::Circle *top = item->circleAt(item->circles().at(2).centre);
    // The spy has to be connected before the action is triggered, as it records only later
    // signals.
    QSignalSpy removed(item, &ElementsItem::removed);
    // The context menu over a circle offers "Remove" for that circle's cycle.
    const QPoint at = view.mapFromScene(top->centre);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    // sendEvent returns only when the handler does, so the menu has to open without running an
    // event loop of its own, or the test would hang here.
    QApplication::sendEvent(view.viewport(), &menuEvent);
    QMenu *menu = nullptr;
    // The menu is found among the top-level widgets, and the search is repeated until one is
    // visible. The cast on the last return is needed because the lambda's return statements must
    // agree on one type.
    QTRY_VERIFY((menu = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<QMenu *>(widget); found && found->isVisible())
                return found;
        }
        return static_cast<QMenu *>(nullptr);
    }()));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Remove"));
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(removed.count(), 1);
    // The circle is read before the event loop runs again, since the queued removal may replace
    // the circles it points into.
    QCOMPARE(removed.first().first().toInt(), top->cycle);
    QCOMPARE(result->cycleCount(), 6); // not yet: the removal is queued
    QTRY_COMPARE(result->cycleCount(), 5);
}

void TestLayerScene::removeIsRefusedWhileMeasuring()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    // The result is marked as running before the layer exists. After setRunning(false) the same
    // item allows removal again, so canRemove follows the present state and not the one at
    // creation.
    result->setRunning(true);
    std::unique_ptr<Layer> layer(snrLayer(result, QStringLiteral("laptop-1")));
    ElementsItem *item = layer->scene()->elementsItem();
    QVERIFY(!item->canRemove());
    QSignalSpy removed(item, &ElementsItem::removed);
    // Calling remove directly bypasses the menu, so the refusal has to sit in remove itself.
    item->remove(1);
    QCOMPARE(removed.count(), 0);
    // A removal would be queued, so the event loop gets time to carry it out; without the wait the
    // count would still be 6 even if one were pending.
    QTest::qWait(20);
    QCOMPARE(result->cycleCount(), 6);
    result->setRunning(false);
    QVERIFY(item->canRemove());
    delete area;
}

// Views and menus need a QApplication, which QTEST_MAIN creates when Qt Widgets is in use.
QTEST_MAIN(TestLayerScene)
#include "tst_layerscene.moc"
