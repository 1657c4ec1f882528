/*
 * Checks the grade, text and quantity that layers give to each measuring cycle. A small assessment
 * of three cycles is built afresh before each test; the helpers build single metric layers or
 * groups over them, and generating a layer against the assessment fills its list of elements. Most
 * cases are rows of one table, run through a shared check that picks the element of one cycle. The
 * remaining tests cover groups without data, a station without a used BSSID, summed client counts
 * and client names in texts.
 */
#include "heatmapfixture.h"
#include "layer.h"

#include "document/config.h"
#include "document/metricconfig.h"

#include <QtTest>

#include <functional>

namespace {

using Fixture::measurement;

// Two access points of "Ward" (b1 on channel 1, b2 on channel 6), a laptop c1 and
// three cycles.
Result *gradingAssessment(Area *area)
{
    // The cycles are made to differ: the laptop uses b1 in cycle 1 and b2 in cycle 2, while cycle
    // 3 has goodput only. The expected texts and grades in grading_data() depend on these numbers,
    // so a changed value here changes rows there.
    Result *r = Fixture::result(area);
    r->addStation(Fixture::station(QStringLiteral("c1"), QStringLiteral("Laptop"), QStringLiteral("Ward"), QStringLiteral("b1")));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), QStringLiteral("b1"), 1));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), QStringLiteral("b2"), 6));
    const QString c1 = QStringLiteral("c1");
    auto q = [](double v, Quantity::Units u) { return Quantity(v, u); };
    // Middling values: -50 dBm lies between minimum and target, as do 20 dB of interference and 15
    // kbit/s upstream. This is the one cycle with a co-channel measurement.
    Fixture::addCycle(r, {100, 100},
                      {measurement(c1, QStringLiteral("Used Bssid"), q(1, Quantity::None), QString(), QStringLiteral("b1")),
                       measurement(c1, QStringLiteral("Signal Strength"), q(-50, Quantity::RSSI), QStringLiteral("b1"), QStringLiteral("b1")),
                       measurement(c1, QStringLiteral("Current Co-Channel Interference"), q(20, Quantity::CCI), QString(), QStringLiteral("b1")),
                       measurement(c1, QStringLiteral("Upstream Data Goodput"), q(15000, Quantity::BitsPerSecond)),
                       measurement(c1, QStringLiteral("Downstream Data Goodput"), q(2e6, Quantity::BitsPerSecond)),
                       measurement(c1, QStringLiteral("Video Delay Factor"), q(0.2, Quantity::Seconds)),
                       measurement(c1, QStringLiteral("Video Media Loss Rate"), q(0.1, Quantity::None))});
    // Good values, with the interference left out so that a row can check the text for no
    // interferers.
    Fixture::addCycle(r, {200, 100},
                      {measurement(c1, QStringLiteral("Used Bssid"), q(1, Quantity::None), QString(), QStringLiteral("b2")),
                       measurement(c1, QStringLiteral("Signal Strength"), q(-40, Quantity::RSSI), QStringLiteral("b2"), QStringLiteral("b2")),
                       measurement(c1, QStringLiteral("Upstream Data Goodput"), q(30000, Quantity::BitsPerSecond)),
                       measurement(c1, QStringLiteral("Downstream Data Goodput"), q(20e6, Quantity::BitsPerSecond)),
                       measurement(c1, QStringLiteral("Video Delay Factor"), q(0.0, Quantity::Seconds)),
                       measurement(c1, QStringLiteral("Video Media Loss Rate"), q(0.0, Quantity::None))});
    // No used BSSID and no signal strength here, so the RSSI layer has nothing to read and both
    // goodputs are low enough to fail.
    Fixture::addCycle(r, {300, 100},
                      {measurement(c1, QStringLiteral("Upstream Data Goodput"), q(5000, Quantity::BitsPerSecond)),
                       measurement(c1, QStringLiteral("Downstream Data Goodput"), q(1e6, Quantity::BitsPerSecond))});
    return r;
}

Layer *metric(const QString &name, const QString &metricName, const QString &accessPoint = QString())
{
    return Layer::createMetric(name, metricName, QStringLiteral("c1"), accessPoint, true);
}

// Each input is both added to the group and named as one to aggregate over. Input order matters,
// since the group's text lists its inputs in that order. Callers hold only the returned group in a
// unique_ptr.
Layer *group(const QString &name, Layer::Aggregate kind, const QList<Layer *> &inputs, const QString &station = QString())
{
    Layer *g = Layer::createGroup(name, kind);
    g->setStation(station);
    for (Layer *input : inputs) {
        g->addLayer(input);
        g->aggregateOver(input);
    }
    return g;
}

// The given access point does not choose the BSSID that is graded: the layer follows the one in
// use. Built with b1, it reports b2 in cycle 2. An empty access point leaves the BSSID out of the
// text.
Layer *rssi(const QString &accessPoint)
{
    Layer *layer = metric(QStringLiteral("Signal Strength for SSID Ward"), QStringLiteral("Signal Strength"), accessPoint);
    layer->setAggregate(Layer::Rssi);
    return layer;
}

using Builder = std::function<Layer *()>;

} // namespace

// Lets a test table store a Builder in a column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Builder)

// Each layer kind grades its cycles and writes their texts.
class TestElementGrading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void grading_data();
    void grading();
    void everyKindHasOneElementPerCycle();
    void rssiWithoutUsedBssidHasNoElements();
    void clientCountSumsItsGroups();
    void nameNamesTheClientOnlyAsAWhole();

private:
    // Both pointers are set in init() and are valid until cleanup() deletes the area, so table
    // rows must not capture them.
    Area *m_area = nullptr;
    Result *m_result = nullptr;
};

void TestElementGrading::init()
{
    // The area gets no parent, so cleanup() has to delete it.
    m_area = Fixture::area(nullptr);
    m_result = gradingAssessment(m_area);
}

void TestElementGrading::cleanup()
{
    delete m_area;
}

// Qt Test calls this once, before init() runs for the rows. A row therefore carries a function
// that builds its layer later, and grading() then owns the result. Cycles are counted from 1.
// Where a value was measured, quality is 0 at the minimum and 1 at the target, in a straight line
// that goes on past both ends: -40 dBm gives (-40 + 65) / 20 = 1.25, and -50 dBm gives 0.75.
void TestElementGrading::grading_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("quality");
    QTest::addColumn<QString>("quantity");

    const QString ss = QStringLiteral("Signal Strength");
    // RF: signal strength -45 target, -65 minimum; co-channel 25 target, 15 minimum.
    QTest::newRow("rf: passed signal has no prefix")
        << Builder([=] { return metric(ss, ss, QStringLiteral("b2")); }) << 2
        << "c1 Signal Strength [b2] - ch 6: -40 dBm" << 1.25 << "-40 dBm";
    // The name already contains b1, so no "[b1]" is added, yet the used channel still follows as
    // "ch 1". The next row has a name without the BSSID and gets the brackets.
    QTest::newRow("rf: per-BSSID layer names its channel once")
        << Builder([=] { return metric(QStringLiteral("b1 - channel 1"), ss, QStringLiteral("b1")); }) << 1
        << "Marginal: c1 b1 - channel 1 - ch 1: -50 dBm" << 0.75 << "-50 dBm";
    QTest::newRow("rf: BSSID part when the name lacks it")
        << Builder([=] { return metric(ss, ss, QStringLiteral("b1")); }) << 1
        << "Marginal: c1 Signal Strength [b1] - ch 1: -50 dBm" << 0.75 << "-50 dBm";
    // A BSSID without a signal in the cycle grades 0 and its quantity prints as "missing", with no
    // client or channel in the text.
    QTest::newRow("rf: network not seen")
        << Builder([=] { return metric(QStringLiteral("b1 - channel 1"), ss, QStringLiteral("b1")); }) << 2
        << "Network not seen at this point" << 0.0 << "missing";
    // Here a missing value is good news: the element takes the target itself, 25 dB, and so
    // quality 1. The noise row below expects the same grade with its own text.
    QTest::newRow("rf: no interferers is the target")
        << Builder([] { return metric(QStringLiteral("CCI"), QStringLiteral("Current Co-Channel Interference")); }) << 2
        << "No interferers found at this point" << 1.0 << "25 dB";
    QTest::newRow("rf: interference measured")
        << Builder([] { return metric(QStringLiteral("CCI"), QStringLiteral("Current Co-Channel Interference")); }) << 1
        << "Marginal: c1 CCI - ch 1: 20 dB" << 0.5 << "20 dB";
    QTest::newRow("rf: noise not seen")
        << Builder([] { return metric(QStringLiteral("Noise Ward [b2]"), QStringLiteral("Noise"), QStringLiteral("b2")); }) << 1
        << "BSSID not seen at this point" << 1.0 << "25 dB";
    QTest::newRow("rf: rssi of the used BSSID")
        << Builder([] { return rssi(QStringLiteral("b1")); }) << 2
        << "c1 Signal Strength for SSID Ward [b2] - ch 6: -40 dBm" << 1.25 << "-40 dBm";
    QTest::newRow("rf: rssi without access point shows no BSSID")
        << Builder([] { return rssi(QString()); }) << 1
        << "Marginal: c1 Signal Strength for SSID Ward - ch 1: -50 dBm" << 0.75 << "-50 dBm";
    // Cycle 3 names no used BSSID, but the element is still there and marked as missing, because
    // other cycles do name one.
    QTest::newRow("rf: rssi without used BSSID in the cycle")
        << Builder([] { return rssi(QStringLiteral("b1")); }) << 3 << "missing" << 0.0 << "missing";

    // Traffic: the laptop's HTTP upload SLA is 0.02 Mbit/s target, 0.01 minimum.
    const QString up = QStringLiteral("Upstream Data Goodput");
    // 15 kbit/s is halfway between 10 and 20, hence 0.5. 30 kbit/s gives 2.0 and 5 kbit/s gives
    // -0.5, and the sign decides between "Marginal" and "Failed".
    QTest::newRow("traffic: marginal")
        << Builder([=] { return metric(QStringLiteral("Web HTTP Upload Goodput"), up); }) << 1
        << "Marginal: c1 Web HTTP Upload Goodput: 15.000 kbits/s" << 0.5 << "15.000 kbits/s";
    QTest::newRow("traffic: passed has no prefix")
        << Builder([=] { return metric(QStringLiteral("Web HTTP Upload Goodput"), up); }) << 2
        << "c1 Web HTTP Upload Goodput: 30.000 kbits/s" << 2.0 << "30.000 kbits/s";
    QTest::newRow("traffic: failed")
        << Builder([=] { return metric(QStringLiteral("Web HTTP Upload Goodput"), up); }) << 3
        << "Failed: c1 Web HTTP Upload Goodput: 5.000 kbits/s" << -0.5 << "5.000 kbits/s";
    QTest::newRow("traffic: exactly the minimum fails")
        << Builder([] { return metric(QStringLiteral("Web HTTP Download Goodput"), QStringLiteral("Downstream Data Goodput")); }) << 3
        << "Failed: c1 Web HTTP Download Goodput: 1.000 Mbits/s" << -0.8 << "1.000 Mbits/s";

    // Worst of: the lowest grade wins, failing texts collected first input first.
    auto bothGoodputs = [=] {
        // The upload comes first, so its text leads even where the download has the lower grade.
        return group(QStringLiteral("Data"), Layer::Minimum,
                     {metric(QStringLiteral("Web HTTP Upload Goodput"), up),
                      metric(QStringLiteral("Web HTTP Download Goodput"), QStringLiteral("Downstream Data Goodput"))},
                     QStringLiteral("c1"));
    };
    // The upload grades -0.5 and the download -0.8. Quality and quantity come from the download,
    // while the text keeps both failures, each ended by a newline.
    QTest::newRow("worst of: both fail")
        << Builder(bothGoodputs) << 3
        << "Failed: c1 Web HTTP Upload Goodput: 5.000 kbits/s\nFailed: c1 Web HTTP Download Goodput: 1.000 Mbits/s\n"
        << -0.8 << "1.000 Mbits/s";
    // With nothing failing there are no texts to collect, so the text is the quantity of the
    // lowest input, the upload at 2.0.
    QTest::newRow("worst of: all pass reads the quantity")
        << Builder(bothGoodputs) << 2 << "30.000 kbits/s" << 2.0 << "30.000 kbits/s";
    // Both inputs read the same metric and tie at 0.5. The newline stands between the texts here,
    // not after the last one as in the worst-of group.
    QTest::newRow("best of: equal grades join their texts")
        << Builder([=] {
               return group(QStringLiteral("RF"), Layer::Maximum,
                            {metric(QStringLiteral("A"), up), metric(QStringLiteral("B"), up)});
           })
        << 1 << "Marginal: c1 A: 15.000 kbits/s\nMarginal: c1 B: 15.000 kbits/s" << 0.5 << "15.000 kbits/s";
    // b2 has no signal in cycle 1, so the grade and text are those of b1, and the text for an
    // unseen network does not appear.
    QTest::newRow("best of: a missing input never wins")
        << Builder([=] {
               return group(QStringLiteral("RF"), Layer::Maximum,
                            {metric(QStringLiteral("b1 - channel 1"), ss, QStringLiteral("b1")),
                             metric(QStringLiteral("b2 - channel 6"), ss, QStringLiteral("b2"))});
           })
        << 1 << "Marginal: c1 b1 - channel 1 - ch 1: -50 dBm" << 0.75 << "-50 dBm";

    // Video: the lower of delay factor and loss rate; quality 0 is marginal here.
    auto video = [](const QString &name, const QString &station) {
        // The inputs belong to c1 in either case; only the group's own station varies, and that is
        // what the group's text begins with.
        return group(name, Layer::Video,
                     {metric(QStringLiteral("Video Delay Factor"), QStringLiteral("Video Delay Factor")),
                      metric(QStringLiteral("Video Media Loss Rate"), QStringLiteral("Video Media Loss Rate"))},
                     station);
    };
    // The text pairs delay factor and loss rate as "0.000:0.000" and ends in a newline. The
    // quantity is the delay factor, in seconds.
    QTest::newRow("video: named MDI")
        << Builder([=] { return video(QStringLiteral("Video MDI"), QStringLiteral("c1")); }) << 2
        << "c1 Video MDI: 0.000:0.000\n" << 1.0 << "0.000 s";
    // The name lacks "Video MDI", so it is appended. The leading space stays because the empty
    // station is still followed by its separator.
    QTest::newRow("video: client group gets Video MDI")
        << Builder([=] { return video(QStringLiteral("Laptop - c1"), QString()); }) << 2
        << " Laptop - c1 Video MDI: 0.000:0.000\n" << 1.0 << "0.000 s";
}

void TestElementGrading::grading()
{
    QFETCH(Builder, build);
    QFETCH(int, cycle);
    QFETCH(QString, text);
    QFETCH(double, quality);
    QFETCH(QString, quantity);
    std::unique_ptr<Layer> layer(build());
    // A group grades from its inputs' elements, so the inputs have to be generated as well as the
    // group.
    layer->generateAll(m_result);
    // Three elements even for cycles without data, which keeps list position and cycle number in
    // step: cycle n is at index n - 1.
    QCOMPARE(layer->elements().size(), 3);
    const Element *element = layer->elements().at(cycle - 1);
    QCOMPARE(element->index(), cycle);
    QCOMPARE(element->objectName(), QStringLiteral("element%1").arg(cycle));
    QCOMPARE(element->parent(), layer.get());
    QCOMPARE(element->text(), text);
    // A fixed tolerance is used since some rows expect 0.0, where a relative comparison of doubles
    // is of little help.
    QVERIFY2(qAbs(element->quality() - quality) < 1e-9, qPrintable(QString::number(element->quality())));
    QCOMPARE(element->quantity().toString(), quantity);
    QCOMPARE(element->location().point(), m_result->location(cycle)->point());
}

// The assessment contains no SNR values, so each kind is tried with an input that has nothing to
// grade and must still give one element per cycle.
void TestElementGrading::everyKindHasOneElementPerCycle()
{
    for (Layer::Aggregate kind : {Layer::Minimum, Layer::Maximum, Layer::Video, Layer::ECCC}) {
        std::unique_ptr<Layer> layer(group(QStringLiteral("g"), kind, {metric(QStringLiteral("SNR"), QStringLiteral("SNR"))}));
        layer->generateAll(m_result);
        QCOMPARE(layer->elements().size(), 3);
    }
}

// The station "nobody" has no used BSSID in any cycle, so the list stays empty. This differs from
// the grading row for cycle 3, where just one cycle lacks it and a "missing" element is made.
void TestElementGrading::rssiWithoutUsedBssidHasNoElements()
{
    std::unique_ptr<Layer> layer(rssi(QString()));
    layer->setStation(QStringLiteral("nobody"));
    layer->generate(m_result);
    QVERIFY(layer->elements().isEmpty());
}

// Ecosystem: connected clients of each group, graded against the group's target, summed.
void TestElementGrading::clientCountSumsItsGroups()
{
    const QString metricName = QStringLiteral("Ecosystem Connected Client Count");
    const QString device = QStringLiteral("dev");
    m_result->addEcosystemDevice(device);
    // The first letter picks the count: 3 clients for Laptop_1, 4 for Smartphone_1, the same in
    // each cycle.
    for (const QString &g : {QStringLiteral("Laptop_1"), QStringLiteral("Smartphone_1")}) {
        m_result->addEcosystemGroup(g);
        const int cycles = m_result->cycleCount();
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            Measurement m = measurement(QString(), metricName, Quantity(g.startsWith('L') ? 3 : 4, Quantity::None));
            m.setCycle(cycle);
            // These measurements carry no station. The two tags identify them, and they have to
            // match the tags passed to createGrouping() below.
            m.setTag(QStringLiteral("grouping"), g);
            m.setTag(QStringLiteral("ecosystem device"), device);
            m_result->addMeasurement(m);
        }
    }
    Layer *laptops = Layer::createGrouping(QStringLiteral("Laptop_1"), metricName,
                                           {{QStringLiteral("grouping"), QStringLiteral("Laptop_1")}, {QStringLiteral("ecosystem device"), device}});
    Layer *phones = Layer::createGrouping(QStringLiteral("Smartphone_1"), metricName,
                                          {{QStringLiteral("grouping"), QStringLiteral("Smartphone_1")}, {QStringLiteral("ecosystem device"), device}});
    std::unique_ptr<Layer> total(group(QStringLiteral("Ecosystem Connected Client Count"), Layer::ECCC, {laptops, phones}));
    // Fills the two inputs as well, whose elements are read below.
    total->generateAll(m_result);

    // Targets are read from the configuration rather than written out, so the test does not depend
    // on their values. The texts show them as whole numbers.
    const int laptopTarget = int(m_result->config()->ecosystemGroupMetricConfig({{QStringLiteral("grouping"), QStringLiteral("Laptop_1")}}).target());
    const int phoneTarget = int(m_result->config()->ecosystemGroupMetricConfig({{QStringLiteral("grouping"), QStringLiteral("Smartphone_1")}}).target());
    const Element *laptop = laptops->elements().first();
    QVERIFY(laptop->text().endsWith(QStringLiteral(": 3 / %1").arg(laptopTarget)));
    const Element *sum = total->elements().first();
    // 3 and 4 clients give 7, set against the sum of both targets.
    QString expected = QStringLiteral("Total: 7 / %1").arg(laptopTarget + phoneTarget);
    for (const Layer *input : {laptops, phones}) {
        // Only a group short of its target adds its own text, on a new line after the total and in
        // input order.
        if (input->elements().first()->quality() < 1.0)
            expected += QLatin1Char('\n') + input->elements().first()->text();
    }
    QCOMPARE(sum->text(), expected);
    // The grade is that of the weaker group, not one worked out from the summed count, so a
    // surplus in one group cannot hide a shortage in the other.
    QCOMPARE(sum->quality(), qMin(laptop->quality(), phones->elements().first()->quality()));
}

void TestElementGrading::nameNamesTheClientOnlyAsAWhole()
{
    const QString ss = QStringLiteral("Signal Strength");
    // A client named "a" is inside "Data" as letters, not as a name.
    m_result->addStation(Fixture::station(QStringLiteral("a"), QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    // Only cycle 1 gets a value for this client, which is why the checks read the first element.
    // The unit CCI makes the quantity print in dB.
    Measurement m = measurement(QStringLiteral("a"), QStringLiteral("SNR"), Quantity(30, Quantity::CCI));
    m.setCycle(1);
    m_result->addMeasurement(m);
    std::unique_ptr<Layer> layer(Layer::createMetric(QStringLiteral("Data"), QStringLiteral("SNR"), QStringLiteral("a"), QString(), true));
    layer->generate(m_result);
    // "Data" does not name the client, so "a" is put in front. With no used BSSID for this client,
    // no channel part appears.
    QCOMPARE(layer->elements().first()->text(), QStringLiteral("a Data: 30 dB"));
    // This name already ends in the client as a separate word, so the text must not begin with a
    // second "a". The layer also differs from the first in its last argument.
    std::unique_ptr<Layer> named(Layer::createMetric(QStringLiteral("Laptop - a"), QStringLiteral("SNR"), QStringLiteral("a"), QString(), false));
    named->generate(m_result);
    QCOMPARE(named->elements().first()->text(), QStringLiteral("Laptop - a: 30 dB"));
    Q_UNUSED(ss)
}

QTEST_MAIN(TestElementGrading)
#include "tst_elementgrading.moc"
