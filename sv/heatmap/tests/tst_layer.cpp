/*
 * Exercises a single layer and the trees built from it: cycle lookup in lists, naming, metrics,
 * null arguments, generation order, and what is left once the data is cleared or deleted. Most
 * cases build a fixture area with a result of six cycles, generate a layer or a whole tree from
 * that result and then compare elements. The result goes away with its area, so a case that
 * deletes the area does so after its last look at the result, except for the one that tests that
 * loss.
 */
#include "document/cyclesearch.h"
#include "heatmapfixture.h"
#include "layer.h"
#include "layerscene.h"

#include <QtTest>

namespace {

// The elements are QObject children of the owner, so the bare pointers in the list stay valid only
// while the owner lives and the caller deletes none of them.
ElementList indexed(QObject *owner, const QList<int> &indices)
{
    ElementList list;
    for (int index : indices) {
        auto *element = new Element(owner);
        element->setIndex(index);
        list.append(element);
    }
    return list;
}

} // namespace

// A node of the layer tree: its fields, its children and its generation order.
class TestLayer : public QObject
{
    Q_OBJECT

private slots:
    void findElementByCycle_data();
    void findElementByCycle();
    void findMeasurementByCycle();
    void groupOfNoAggregateIsMinimum();
    void namesCountUp();
    void emptinessAndLegendMetric();
    void nullChildrenAreIgnored();
    void childrenGenerateBeforeParents();
    void rssiLayerIgnoresItsInputs();
    void groupWithoutInputsKeepsItsElements();
    void imageIsNullOnceTheResultIsGone();
    void clearAllKeepsTheLayers();
};

// Each row holds the indices in ascending order, the cycle looked for and the expected position,
// where -1 means that no element matches.
void TestLayer::findElementByCycle_data()
{
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<int>("position");
    const QList<int> oneToFive{1, 2, 3, 4, 5};
    QTest::newRow("cycle 1 at position 0") << oneToFive << 1 << 0;
    QTest::newRow("last") << oneToFive << 5 << 4;
    QTest::newRow("cycle 0") << oneToFive << 0 << -1;
    QTest::newRow("cycle N+1") << oneToFive << 6 << -1;
    QTest::newRow("negative") << oneToFive << -3 << -1;
    // The indices start at 0 here, so cycle and position agree; in the rows from one to five the
    // cycle is one more than the position.
    QTest::newRow("direct hit") << QList<int>{0, 1, 2} << 2 << 2;
    // Gaps break any fixed offset between cycle and position: 7 stands at position 3, while 5
    // would fall between 4 and 7 and has to give null.
    QTest::newRow("gaps") << QList<int>{1, 2, 4, 7, 9} << 7 << 3;
    QTest::newRow("in a gap") << QList<int>{1, 2, 4, 7, 9} << 5 << -1;
    // The range closes below its start here: the search must stop.
    QTest::newRow("below the first, range closes") << QList<int>{2, 3} << 1 << -1;
    QTest::newRow("below the first, zero") << QList<int>{2, 3} << 0 << -1;
    QTest::newRow("empty") << QList<int>{} << 1 << -1;
}

void TestLayer::findElementByCycle()
{
    QFETCH(QList<int>, indices);
    QFETCH(int, cycle);
    QFETCH(int, position);
    QObject owner;
    const ElementList list = indexed(&owner, indices);
    // The leading colons are needed, since inside this slot the plain name would find the slot
    // itself and hide the free function.
    Element *found = ::findElementByCycle(list, cycle);
    QCOMPARE(found, position < 0 ? nullptr : list.at(position));
}

// The same search also takes measurements and matches them by cycle: of 1, 3 and 4, cycle 3 is at
// position 1 and cycle 2 is absent.
void TestLayer::findMeasurementByCycle()
{
    QObject owner;
    MeasurementList list;
    for (int cycle : {1, 3, 4}) {
        auto *m = new Measurement(&owner);
        m->setCycle(cycle);
        list.append(m);
    }
    QCOMPARE(::findElementByCycle(list, 3), list.at(1));
    QCOMPARE(::findElementByCycle(list, 2), nullptr);
}

// A group asked for with None gets Minimum instead, while a plain layer keeps None.
void TestLayer::groupOfNoAggregateIsMinimum()
{
    std::unique_ptr<Layer> group(Layer::createGroup(QStringLiteral("g"), Layer::None));
    QCOMPARE(group->aggregate(), Layer::Minimum);
    QCOMPARE(group->name(), QStringLiteral("g"));
    QVERIFY(group->isAggregate());
    QCOMPARE(aggregateName(Layer::ECCC), QStringLiteral("ECCC"));
    Layer plain;
    QCOMPARE(plain.name(), QStringLiteral("empty"));
    QCOMPARE(plain.aggregate(), Layer::None);
}

void TestLayer::namesCountUp()
{
    Layer first;
    Layer second;
    QVERIFY(first.objectName().startsWith(QLatin1String("layer")));
    // The number follows the five letters of "layer", so after "layer7" comes "layer8". Nothing
    // may create another layer between the two, or the difference would no longer be one.
    QCOMPARE(second.objectName().mid(5).toInt(), first.objectName().mid(5).toInt() + 1);
}

void TestLayer::emptinessAndLegendMetric()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> metric(Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), QStringLiteral("laptop-1"), QString(), true));
    metric->generate(result);
    QCOMPARE(metric->elements().size(), 6);
    // isEmpty is true in spite of six elements, so it does not tell whether generating gave any.
    QVERIFY(metric->isEmpty());
    QCOMPARE(metric->legendMetric(), QStringLiteral("SNR"));
    QVERIFY(metric->hasLegendMetric());
    // The legend metric follows the metric until it is set; setting it leaves the metric as it
    // was.
    metric->setLegendMetric(QStringLiteral("Noise"));
    QCOMPARE(metric->legendMetric(), QStringLiteral("Noise"));
    QCOMPARE(metric->metric(), QStringLiteral("SNR"));

    Layer bare;
    QVERIFY(!bare.hasLegendMetric());
    delete area;
}

void TestLayer::nullChildrenAreIgnored()
{
    Layer layer;
    layer.addLayer(nullptr);
    layer.aggregateOver(nullptr);
    QVERIFY(layer.layers().isEmpty());
    QVERIFY(layer.aggregatedLayers().isEmpty());
    auto *child = new Layer;
    layer.addLayer(child);
    // Adding makes the layer the child's QObject parent, so a child has to come from the heap.
    QCOMPARE(child->parent(), &layer);
    layer.clearLayers();
    QVERIFY(layer.layers().isEmpty());
}

// A group reads its inputs' elements, so a child must be generated first; a group
// over a group over a metric layer gets the metric's grades.
void TestLayer::childrenGenerateBeforeParents()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    Layer root;
    Layer *outer = Layer::createGroup(QStringLiteral("outer"), Layer::Minimum);
    Layer *inner = Layer::createGroup(QStringLiteral("inner"), Layer::Minimum);
    Layer *first = Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), QStringLiteral("laptop-1"), QString(), true);
    Layer *second = Layer::createMetric(QStringLiteral("PHY Rate"), QStringLiteral("PHY Rate"), QStringLiteral("laptop-1"), QString(), true);
    // addLayer gives a layer its place in the tree that generateAll walks, while aggregateOver
    // names it as an input. The groups here make both calls for each input.
    root.addLayer(outer);
    outer->addLayer(inner);
    outer->aggregateOver(inner);
    inner->addLayer(first);
    inner->aggregateOver(first);
    outer->addLayer(second);
    outer->aggregateOver(second);
    root.generateAll(result);
    QCOMPARE(inner->elements().size(), 6);
    QCOMPARE(outer->elements().size(), 6);
    for (int i = 0; i < 6; ++i) {
        // The inner group has one input and passes its grades on unchanged, so the outer minimum
        // of inner and second equals that of first and second. For grades 70 and 40 it is 40.
        const qreal lowest = qMin(first->elements().at(i)->quality(), second->elements().at(i)->quality());
        QCOMPARE(outer->elements().at(i)->quality(), lowest);
    }
    QVERIFY(root.elements().isEmpty());
    delete area;
}

// The input offers SNR, yet the elements carry the RSSI unit: with this aggregate the layer's own
// metric and station count, not the layers it aggregates over.
void TestLayer::rssiLayerIgnoresItsInputs()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    Layer rssi;
    rssi.setName(QStringLiteral("Signal Strength for SSID Ward"));
    rssi.setAggregate(Layer::Rssi);
    rssi.setMetric(QStringLiteral("Signal Strength"));
    rssi.setStation(QStringLiteral("laptop-1"));
    rssi.setIsClientLayer(true);
    auto *input = Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), QStringLiteral("laptop-1"), QString(), true);
    rssi.addLayer(input);
    rssi.aggregateOver(input);
    rssi.generateAll(result);
    QCOMPARE(rssi.elements().size(), 6);
    QCOMPARE(rssi.elements().first()->quantity().units(), Quantity::RSSI);
    delete area;
}

void TestLayer::groupWithoutInputsKeepsItsElements()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> group(Layer::createGroup(QStringLiteral("g"), Layer::Maximum));
    group->generate(result);
    QVERIFY(group->elements().isEmpty());
    // The result is recorded even though there was no input to combine.
    QCOMPARE(group->result(), result);
    delete area;
}

void TestLayer::imageIsNullOnceTheResultIsGone()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    Layer layer;
    layer.setMetric(QStringLiteral("SNR"));
    layer.setStation(QStringLiteral("laptop-1"));
    layer.generate(result);
    QVERIFY(!layer.image().isNull());
    delete area;
    QVERIFY(!layer.result());
    // The layer outlives the result here, so image() must cope with a result that has gone and
    // give a null image.
    QVERIFY(layer.image().isNull());
    QVERIFY(layer.scene()->items().isEmpty());
}

void TestLayer::clearAllKeepsTheLayers()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    Layer root;
    Layer *child = Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), QStringLiteral("laptop-1"), QString(), true);
    root.addLayer(child);
    root.generateAll(result);
    QCOMPARE(child->elements().size(), 6);
    root.clearAll();
    QCOMPARE(root.layers().size(), 1);
    QVERIFY(child->elements().isEmpty());
    // An empty list alone would not show that the elements are gone, as they could live on as
    // children of the layer. The check runs without an event loop in between, so a deferred
    // deletion would fail it.
    QVERIFY(child->findChildren<Element *>().isEmpty());
    delete area;
}

QTEST_MAIN(TestLayer)
#include "tst_layer.moc"
