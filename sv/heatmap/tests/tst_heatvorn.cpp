/*
 * Builds layer trees from small fixture assessments and checks a HeatVorn from the outside: the
 * tree's text, the elements and grades of its layers, one painted picture, and the order of its
 * signals. Most tests follow one path: an area, a result on it, generate() or generateInSteps(),
 * then a look at tree(). The tests in steps take a tree computed by generate() as the reference
 * and demand equal grades from the other one. There the event loop does part of the work, so the
 * point where a test lets the loop run matters as much as the calls it makes.
 */
#include "heatmapfixture.h"
#include "heatvorn.h"

#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using Fixture::child;
using Fixture::differingShare;
using Fixture::treeText;

// The ward assessment's expected tree as text: two spaces a level, siblings in tree order, no
// newline at the end, and the root left out. The same metrics need not appear in both halves: the
// laptop's "Upstream Voice MOS" stands under Client only, the scanner's "Upstream Data Jitter"
// under Network only. The access point of "Guest" has no client below it.
const char *wardTree = R"(Client
  Laptop - laptop-1
    Applications
      Data
        Web HTTP Upload Goodput
        Web HTTP Download Goodput
      Voice MOS
        Upstream Voice MOS
        Voice Packet Loss (information only)
        Downstream Voice MOS
        Voice Packet Loss (information only)
      Video MDI
        Video Delay Factor
        Video Media Loss Rate
        Video Packet Loss (information only)
        Video Jitter (information only)
    RF Signals
      Signal Strength for SSID Ward
        00:11:22:33:44:01 - channel 1
        00:11:22:33:44:02 - channel 6
      Co-Channel Interference for SSID Ward
        00:11:22:33:44:01 - channel 1
        00:11:22:33:44:02 - channel 6
          Noise Ward [00:11:22:33:44:02]
      PHY Rate
      SNR
  Scanner - scanner-1
    Applications
      Data
        Web HTTP Upload Goodput
        Web HTTP Download Goodput
        Upstream UDP Forwarding Rate
        Upstream Data Loss
    RF Signals
      Signal Strength for SSID Ward
        00:11:22:33:44:01 - channel 1
        00:11:22:33:44:02 - channel 6
Network
  Applications
    Data
      Laptop - laptop-1
        Web HTTP Upload Goodput
        Web HTTP Download Goodput
      Scanner - scanner-1
        Web HTTP Upload Goodput
        Web HTTP Download Goodput
        Upstream UDP Forwarding Rate
        Upstream Data Loss
        Upstream Data Jitter
    Voice MOS
      Laptop - laptop-1
        Downstream Voice MOS
        Voice Packet Loss (information only)
    Video MDI
      Laptop - laptop-1
        Video Delay Factor
        Video Media Loss Rate
        Video Packet Loss (information only)
        Video Jitter (information only)
  RF Signals
    Signal Strength
      Ward
        00:11:22:33:44:01 - channel 1
          Laptop - laptop-1
          Scanner - scanner-1
        00:11:22:33:44:02 - channel 6
          Laptop - laptop-1
          Scanner - scanner-1
      Guest
        00:aa:bb:cc:dd:03 - channel 6
Ecosystem
  QT4807 ward
    Ecosystem Connected Client Count
      Laptop_1
      Smartphone_1
    Ecosystem Traffic
      Upstream Rate
      Downstream Rate)";

} // namespace

// The layer tree of an assessment, its names and order, and its pictures.
class TestHeatVorn : public QObject
{
    Q_OBJECT

private slots:
    void wardTreeNamesAndOrder();
    void everyLayerHoldsOneElementPerCycle();
    void renderedClientLayerMatchesReferencePicture();
    void emptyResultHasClientAndNetworkOnly();
    void accessPointsAloneGiveNetworkGroups();
    void clientLayerIsFoundByWholeName();
    void ecosystemDeviceWithoutGroupsIsLeftOut();
    void regenerateFollowsTheResult();
    void viewLetsGoOfTheLayersOnClearedAndTakesTheNewOnGenerated();
    void regenerateWithoutResultDoesNothing();
    void destroyedResultTakesTheTreeWithIt();
    void largeTreeIsComputedInStepsWhileTheLoopRuns();
    void smallTreeInStepsIsComputedAtOnce();
    void finishGenerationCompletesAStepwiseTree();
    void layerAskedForIsComputedWithItsInputsFirst();
};

void TestHeatVorn::wardTreeNamesAndOrder()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    QVERIFY(heatVorn.objectName().startsWith(QLatin1String("heatVorn")));
    heatVorn.generate(result);
    QCOMPARE(heatVorn.result(), result);
    QCOMPARE(treeText(heatVorn), QString::fromUtf8(wardTree));
    QCOMPARE(heatVorn.tree()->name(), QStringLiteral("empty"));
    QVERIFY(heatVorn.tree()->aggregatedLayers().isEmpty());
    // Deleting the area takes the result along, and a HeatVorn whose result is gone is deleted
    // once the event loop runs. This one lives on the stack, so let no loop run between this line
    // and the end of the scope.
    delete area;
}

void TestHeatVorn::everyLayerHoldsOneElementPerCycle()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    const QList<Layer *> layers = heatVorn.tree()->findChildren<Layer *>();
    // The expected tree has 78 lines, one a layer. The bound keeps the loop below from passing on
    // a tree that is nearly empty.
    QVERIFY(layers.size() > 60);
    for (const Layer *layer : layers) {
        // A group that aggregates but has no inputs has nothing to take elements from, so its
        // count is not checked.
        if (layer->aggregate() != Layer::None && layer->aggregatedLayers().isEmpty())
            continue;
        // The ward assessment has six cycles. A cycle without a value for a layer still counts, so
        // that the elements of all layers line up by cycle.
        QVERIFY2(layer->elements().size() == 6, qPrintable(layer->name()));
    }
    // The network voice group grades the laptop's downstream MOS alone.
    Layer *voice = child(child(child(heatVorn.tree(), QStringLiteral("Network")), QStringLiteral("Applications")),
                         QStringLiteral("Voice MOS"));
    QVERIFY(voice);
    QCOMPARE(voice->aggregatedLayers().size(), 1);
    delete area;
}

// A client's map, painted offscreen, is the stored picture within a small tolerance.
void TestHeatVorn::renderedClientLayerMatchesReferencePicture()
{
    // The size and the radius belong to the stored picture: with other values here it has to be
    // written anew.
    Area *area = Fixture::area(this, QSize(600, 400), 12.0);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    Layer *laptop = heatVorn.clientLayer(QStringLiteral("laptop-1"));
    QVERIFY(laptop);
    Layer *signal = child(child(laptop, QStringLiteral("RF Signals")), QStringLiteral("Signal Strength for SSID Ward"));
    QVERIFY(signal);
    const QString path = QStringLiteral(SV_TEST_DATA_DIR "/tests/data/ward-laptop-signal.png");
    const QImage picture = signal->image();
    QVERIFY(!picture.isNull());
    // The save comes before the load below, so a run with the variable set compares the picture
    // with the one it has just written.
    if (qEnvironmentVariableIsSet("SV_UPDATE_REFERENCE_PICTURES"))
        QVERIFY(picture.save(path));
    const QImage reference(path);
    QVERIFY2(!reference.isNull(), qPrintable(path));
    QCOMPARE(picture.size(), reference.size());
    // A channel may be off by up to 6 before its pixel counts as different, and fewer than 0.5% of
    // the pixels may be: on 240,000 pixels, fewer than 1,200.
    const double share = differingShare(picture, reference, 6);
    QVERIFY2(share < 0.005, qPrintable(QString::number(share)));
}

void TestHeatVorn::emptyResultHasClientAndNetworkOnly()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    // The Client and Network groups are there even with nothing to hold, while Ecosystem is not.
    QCOMPARE(treeText(heatVorn), QStringLiteral("Client\nNetwork"));
    delete area;
}

void TestHeatVorn::accessPointsAloneGiveNetworkGroups()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    result->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), QStringLiteral("b1"), 11));
    HeatVorn heatVorn;
    heatVorn.generate(result);
    // An access point is enough for a network group, without any station or cycle: the SSID gives
    // the group and the access point a layer in it. No Applications group appears, as there is
    // nothing to put there.
    QCOMPARE(treeText(heatVorn),
             QStringLiteral("Client\nNetwork\n  RF Signals\n    Signal Strength\n      Ward\n        b1 - channel 11"));
    delete area;
}

void TestHeatVorn::clientLayerIsFoundByWholeName()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    // This name is the beginning of "laptop-1", so a lookup by prefix or by part of the name could
    // return the wrong client. "lap" below begins both names and must find neither.
    result->addStation(Fixture::station(QStringLiteral("laptop"), QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    HeatVorn heatVorn;
    heatVorn.generate(result);
    QCOMPARE(heatVorn.clientLayer(QStringLiteral("laptop"))->name(), QStringLiteral("Laptop - laptop"));
    QCOMPARE(heatVorn.clientLayer(QStringLiteral("laptop-1"))->name(), QStringLiteral("Laptop - laptop-1"));
    QVERIFY(!heatVorn.clientLayer(QStringLiteral("lap")));
    delete area;
}

void TestHeatVorn::ecosystemDeviceWithoutGroupsIsLeftOut()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::result(area);
    result->addEcosystemDevice(QStringLiteral("dev"));
    HeatVorn heatVorn;
    heatVorn.generate(result);
    // A device without groups adds no layer of its own, and no empty Ecosystem group either.
    QCOMPARE(treeText(heatVorn), QStringLiteral("Client\nNetwork"));
    delete area;
}

void TestHeatVorn::regenerateFollowsTheResult()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    heatVorn.generate(result);
    // The spy starts after the first generate(), so it counts the signals of the regeneration
    // alone.
    QSignalSpy cleared(&heatVorn, &HeatVorn::cleared);
    // A QPointer turns null when its object is deleted, which shows below that the old layers are
    // gone and not reused.
    QPointer<Layer> old = heatVorn.tree()->layers().first();
    Fixture::addCycle(result, {50, 350}, {Fixture::measurement(QStringLiteral("laptop-1"), QStringLiteral("SNR"), Quantity(20, Quantity::CCI))});
    heatVorn.regenerate();
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!old);
    // Six cycles of the ward assessment and the one added above.
    QCOMPARE(heatVorn.clientLayer(QStringLiteral("laptop-1"))->elements().size(), 7);
    delete area;
}

// A view that shows layers: it must drop them on cleared(), while they still exist,
// and picks the new tree up on generated().
class LayerView : public QObject
{
public:
    explicit LayerView(HeatVorn *heatVorn) : m_heatVorn(heatVorn)
    {
        // Both objects live in one thread, so these connections are direct: drop() runs inside the
        // emission of cleared(), before the HeatVorn goes on to delete the layers. A queued
        // connection would come too late.
        connect(heatVorn, &HeatVorn::cleared, this, &LayerView::drop);
        connect(heatVorn, &HeatVorn::generated, this, &LayerView::take);
    }

    // What happened, in order; the test compares the whole list, so a signal too many or in the
    // wrong place shows up.
    QStringList events;
    // The top layers on show, not owned. As QPointers they let drop() tell a layer deleted too
    // early from a living one without touching freed memory.
    QList<QPointer<Layer>> shown;

private:
    void drop()
    {
        for (const QPointer<Layer> &layer : qAsConst(shown))
            events << (layer ? QStringLiteral("drop %1").arg(layer->name()) : QStringLiteral("already deleted"));
        events << QStringLiteral("cleared");
        shown.clear();
    }

    void take()
    {
        for (Layer *layer : m_heatVorn->tree()->layers())
            shown << layer;
        events << QStringLiteral("generated %1").arg(shown.size());
    }

    HeatVorn *m_heatVorn;
};

void TestHeatVorn::viewLetsGoOfTheLayersOnClearedAndTakesTheNewOnGenerated()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    // The view has to exist before the first generate() to hear its signal. That first run brings
    // no cleared(), as there are no layers to let go of yet.
    LayerView view(&heatVorn);

    heatVorn.generate(result);
    QCOMPARE(view.events, QStringList{"generated 3"});
    // A copy, because drop() empties the view's own list during the regeneration.
    QList<QPointer<Layer>> old;
    for (Layer *layer : qAsConst(view.shown))
        old << layer;

    view.events.clear();
    heatVorn.regenerate();
    QCOMPARE(view.events, (QStringList{"drop Client", "drop Network", "drop Ecosystem", "cleared", "generated 3"}));
    for (const QPointer<Layer> &layer : qAsConst(old))
        QVERIFY(!layer);

    view.events.clear();
    heatVorn.clear();
    // clear() announces the end of the old layers but no new tree, so no "generated" follows.
    QCOMPARE(view.events, (QStringList{"drop Client", "drop Network", "drop Ecosystem", "cleared"}));
    QVERIFY(heatVorn.tree()->layers().isEmpty());
    delete area;
}

void TestHeatVorn::regenerateWithoutResultDoesNothing()
{
    HeatVorn heatVorn;
    QSignalSpy cleared(&heatVorn, &HeatVorn::cleared);
    heatVorn.regenerate();
    QCOMPARE(cleared.count(), 0);
    QVERIFY(heatVorn.tree()->layers().isEmpty());
}

void TestHeatVorn::destroyedResultTakesTheTreeWithIt()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    // On the heap and behind a QPointer, because this object is to be deleted by itself and the
    // test has to notice it.
    QPointer<HeatVorn> heatVorn = new HeatVorn;
    heatVorn->generate(result);
    delete area;
    // Right after the result's end the object is still there, only without a result. The deletion
    // waits for the event loop, which QTRY_VERIFY runs.
    QVERIFY(heatVorn);
    QVERIFY(!heatVorn->result());
    QTRY_VERIFY(!heatVorn);
}

// Every layer's name, elements and their grades, one a line.
static QStringList gradedLayers(const Layer *layer, const QString &path = QString())
{
    // Depth first, a parent before its children, for example "/Client/Laptop - laptop-1 0:0.5 1:1"
    // with index and quality of each element. The path tells apart layers of equal name in
    // different groups, and six significant digits leave out differences in the last bits.
    QStringList out;
    for (const Layer *child : layer->layers()) {
        const QString name = path + QLatin1Char('/') + child->name();
        QString line = name;
        for (const Element *element : child->elements())
            line += QStringLiteral(" %1:%2").arg(element->index()).arg(element->quality(), 0, 'g', 6);
        out << line << gradedLayers(child, name);
    }
    return out;
}

// A 2 ms timer on the loop ticks between the steps, and the tree comes out as the
// one computed at once.
void TestHeatVorn::largeTreeIsComputedInStepsWhileTheLoopRuns()
{
    Area *area = Fixture::area(this, QSize(1000, 600));
    // Five times the number of cycles from which a tree is computed in steps, so that the work
    // lasts long enough for the timer to tick in between.
    Result *result = Fixture::walkAssessment(area, HeatVorn::stepwiseFromCycles * 5);
    HeatVorn atOnce;
    atOnce.generate(result);

    HeatVorn inSteps;
    QSignalSpy generated(&inSteps, &HeatVorn::generated);
    QSignalSpy progress(&inSteps, &HeatVorn::progress);
    int ticksWhileGenerating = 0;
    QTimer heartbeat;
    // The bool adds 1 or 0, so ticks after the end of the generation do not count.
    connect(&heartbeat, &QTimer::timeout, this, [&] { ticksWhileGenerating += inSteps.isGenerating(); });
    heartbeat.start(2);
    inSteps.generateInSteps(result);
    QVERIFY(inSteps.isGenerating());
    QCOMPARE(generated.count(), 0);
    // The tree is there at once; its layers fill in step by step.
    QCOMPARE(treeText(inSteps), treeText(atOnce));
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 120000);
    QVERIFY(!inSteps.isGenerating());
    QVERIFY2(ticksWhileGenerating > 0, "the event loop never ran during the generation");
    QVERIFY(progress.count() >= 2);
    int previous = -1;
    // The first argument is the work done, the second the total. The first may stay equal from one
    // signal to the next but never falls, and it ends at the total.
    for (const QList<QVariant> &step : qAsConst(progress)) {
        QVERIFY(step.at(0).toInt() >= previous);
        previous = step.at(0).toInt();
    }
    QCOMPARE(progress.last().at(0), progress.last().at(1));
    QCOMPARE(gradedLayers(inSteps.tree()), gradedLayers(atOnce.tree()));
    delete area;
}

void TestHeatVorn::smallTreeInStepsIsComputedAtOnce()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    HeatVorn heatVorn;
    QSignalSpy generated(&heatVorn, &HeatVorn::generated);
    heatVorn.generateInSteps(result);
    // Below the limit generateInSteps() does all the work before it returns and has already sent
    // generated(), so a caller must connect beforehand.
    QVERIFY(!heatVorn.isGenerating());
    QCOMPARE(generated.count(), 1);
    QCOMPARE(treeText(heatVorn), QString::fromLatin1(wardTree));
    delete area;
}

// What the report and the export need: the whole tree, now; and a regeneration
// midway drops the steps left of the old tree.
void TestHeatVorn::finishGenerationCompletesAStepwiseTree()
{
    Area *area = Fixture::area(this, QSize(1000, 600));
    // Exactly the limit, which already counts as large: isGenerating() holds below.
    Result *result = Fixture::walkAssessment(area, HeatVorn::stepwiseFromCycles);
    HeatVorn atOnce;
    atOnce.generate(result);
    HeatVorn heatVorn;
    QSignalSpy generated(&heatVorn, &HeatVorn::generated);
    heatVorn.generateInSteps(result);
    QVERIFY(heatVorn.isGenerating());
    // Computes the steps left without the event loop and sends generated() once, before it
    // returns.
    heatVorn.finishGeneration();
    QVERIFY(!heatVorn.isGenerating());
    QCOMPARE(generated.count(), 1);
    QCOMPARE(gradedLayers(heatVorn.tree()), gradedLayers(atOnce.tree()));
    // Nothing is left to run from the loop.
    QTest::qWait(50);
    QCOMPARE(generated.count(), 1);

    // A regeneration in steps of a large tree starts over in steps, and is complete once.
    heatVorn.generateInSteps(result);
    QVERIFY(heatVorn.isGenerating());
    // The run begun just above is dropped without a generated() of its own: the count goes from 1
    // to 2, not to 3.
    heatVorn.regenerateInSteps();
    QVERIFY(heatVorn.isGenerating());
    QCOMPARE(generated.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 2, 120000);
    QTest::qWait(50);
    QCOMPARE(generated.count(), 2);
    QCOMPARE(gradedLayers(heatVorn.tree()), gradedLayers(atOnce.tree()));

    // A regeneration midway leaves the whole tree when it returns (what a script reads).
    heatVorn.regenerateInSteps();
    QVERIFY(heatVorn.isGenerating());
    // Unlike regenerateInSteps(), this returns with the tree complete, whatever its size. The wait
    // below shows that no step of the dropped run is still queued.
    heatVorn.regenerate();
    QVERIFY(!heatVorn.isGenerating());
    QCOMPARE(generated.count(), 3);
    QCOMPARE(gradedLayers(heatVorn.tree()), gradedLayers(atOnce.tree()));
    QTest::qWait(50);
    QCOMPARE(generated.count(), 3);
    delete area;
}

// What the page asks for while a tree is computed in steps comes next: the layer and
// those its grades are made of, not the information-only layers below it.
void TestHeatVorn::layerAskedForIsComputedWithItsInputsFirst()
{
    Area *area = Fixture::area(this, QSize(1000, 600));
    Result *result = Fixture::walkAssessment(area, HeatVorn::stepwiseFromCycles);
    HeatVorn atOnce;
    atOnce.generate(result);
    HeatVorn heatVorn;
    QList<Layer *> computed;
    // Connected before the generation starts, so that the list holds every layer in the order of
    // computation.
    connect(&heatVorn, &HeatVorn::layerComputed, this, [&](Layer *layer) { computed << layer; });
    heatVorn.generateInSteps(result);

    Layer *scanner = heatVorn.tree()->layers().first()->layers().last();
    QCOMPARE(scanner->name(), QStringLiteral("Scanner - scanner-1"));
    QSet<Layer *> inputs;
    // Gathers the inputs of a layer, their inputs and so on, without the layer itself. insert()
    // returns an iterator to the stored layer, from which the recursion goes on; the lambda needs
    // the std::function to call itself by name.
    std::function<void(Layer *)> collect = [&](Layer *layer) {
        for (Layer *input : layer->aggregatedLayers())
            collect(*inputs.insert(input));
    };
    collect(scanner);
    const QList<Layer *> below = Fixture::allLayers(scanner);
    // Some layers below the scanner must not be inputs, or the check that those come later would
    // have nothing to check.
    QVERIFY(inputs.size() > 3 && inputs.size() < below.size());
    QVERIFY(heatVorn.isPending(scanner));

    heatVorn.computeFirst(scanner);
    heatVorn.finishGeneration();
    const int scannerAt = computed.indexOf(scanner);
    // The layers computed before the scanner are its inputs and nothing else; as sets, so their
    // order among themselves is free. It also means that no other layer was computed before the
    // request.
    QCOMPARE(QSet<Layer *>(computed.begin(), computed.begin() + scannerAt), inputs);
    for (Layer *layer : below) {
        if (!inputs.contains(layer))
            QVERIFY(computed.indexOf(layer) > scannerAt);
    }
    // Each layer is computed once, those moved to the front included. allLayers() leaves out the
    // layer it is given, so the one more is the root.
    QCOMPARE(computed.size(), Fixture::allLayers(heatVorn.tree()).size() + 1);
    QCOMPARE(gradedLayers(heatVorn.tree()), gradedLayers(atOnce.tree()));
    delete area;
}

QTEST_MAIN(TestHeatVorn)
#include "tst_heatvorn.moc"
