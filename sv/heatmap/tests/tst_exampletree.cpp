#include "heatmapfixture.h"
#include "heatvorn.h"

#include "document/station.h"

#include <QImage>
#include <QtTest>

#include <algorithm>

namespace {

void dump(const Layer *layer, int depth, QStringList &lines)
{
    for (const Layer *child : layer->layers()) {
        lines << QString(depth * 2, QLatin1Char(' ')) + child->name();
        dump(child, depth + 1, lines);
    }
}

Layer *child(const Layer *parent, const QString &name)
{
    for (Layer *layer : parent->layers()) {
        if (layer->name() == name)
            return layer;
    }
    return nullptr;
}

// The share of pixels off by more than the tolerance in any channel.
double differingShare(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                || qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

// The tree of the sample walk: one laptop on the ward's network "clinic", served by
// two access points (channels 1 and 6), and a neighbour's access point on channel 6
// that the laptop hears at the far end of the ward, so its signal is mapped under that
// network's group too. %1 is the laptop's client name.
const char *exampleTree = R"(Client
  Laptop - %1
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
      Signal Strength for SSID clinic
        00:1c:0e:42:10:01 - channel 1
        00:1c:0e:42:20:01 - channel 6
      Co-Channel Interference for SSID clinic
        00:1c:0e:42:10:01 - channel 1
        00:1c:0e:42:20:01 - channel 6
          Noise cafe-guest [00:a0:c5:77:31:04]
      PHY Rate
      SNR
Network
  Applications
    Data
      Laptop - %1
        Web HTTP Upload Goodput
        Web HTTP Download Goodput
    Voice MOS
      Laptop - %1
        Upstream Voice MOS
        Voice Packet Loss (information only)
        Downstream Voice MOS
        Voice Packet Loss (information only)
    Video MDI
      Laptop - %1
        Video Delay Factor
        Video Media Loss Rate
        Video Packet Loss (information only)
        Video Jitter (information only)
  RF Signals
    Signal Strength
      clinic
        00:1c:0e:42:10:01 - channel 1
          Laptop - %1
        00:1c:0e:42:20:01 - channel 6
          Laptop - %1
      cafe-guest
        00:a0:c5:77:31:04 - channel 6
          Laptop - %1)";

} // namespace

// The layer tree of the assessment that the headless run saved in examples/ (a walk of
// real agents over the sample ward), and one of its maps painted offscreen.
class TestExampleTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treeNamesAndOrder();
    void everyLayerHoldsOneElementPerCycle();
    void signalAndTrafficVaryOverTheFloor();
    void renderedSignalLayerMatchesReferencePicture();

private:
    Project m_project;
    Result *m_result = nullptr;
    QString m_client;
};

void TestExampleTree::initTestCase()
{
    m_result = Fixture::exampleAssessment(&m_project);
    QVERIFY2(m_result, qPrintable(Fixture::exampleProjectPath() + QLatin1String(": ") + m_project.errorString()));
    QCOMPARE(m_result->clients().size(), 1);
    m_client = m_result->clients().first();
    QVERIFY(m_result->cycleCount() >= 25);
}

void TestExampleTree::treeNamesAndOrder()
{
    HeatVorn heatVorn;
    heatVorn.generate(m_result);
    QStringList lines;
    dump(heatVorn.tree(), 0, lines);
    QCOMPARE(lines.join(QLatin1Char('\n')), QString::fromUtf8(exampleTree).arg(m_client));
    QCOMPARE(heatVorn.tree()->name(), QStringLiteral("empty"));
    QCOMPARE(heatVorn.clientLayer(m_client), child(child(heatVorn.tree(), QStringLiteral("Client")),
                                                   QStringLiteral("Laptop - ") + m_client));
}

void TestExampleTree::everyLayerHoldsOneElementPerCycle()
{
    HeatVorn heatVorn;
    heatVorn.generate(m_result);
    const QList<Layer *> layers = heatVorn.tree()->findChildren<Layer *>();
    for (const Layer *layer : layers) {
        if (layer->aggregate() != Layer::None && layer->aggregatedLayers().isEmpty())
            continue;
        QVERIFY2(layer->elements().size() == m_result->cycleCount(), qPrintable(layer->name()));
    }
}

// The walk passes near and far from the access points: the signal map holds passing and
// failing spots, and the voice quality is not the same everywhere.
void TestExampleTree::signalAndTrafficVaryOverTheFloor()
{
    HeatVorn heatVorn;
    heatVorn.generate(m_result);
    Layer *rf = child(heatVorn.clientLayer(m_client), QStringLiteral("RF Signals"));
    QVERIFY(rf);
    Layer *signal = child(rf, QStringLiteral("Signal Strength for SSID clinic"));
    QVERIFY(signal);
    QList<double> qualities;
    for (const Element *element : signal->elements()) {
        QVERIFY(!element->isMissing());
        qualities << element->quality();
    }
    QVERIFY(*std::min_element(qualities.begin(), qualities.end()) <= 0.0);
    QVERIFY(*std::max_element(qualities.begin(), qualities.end()) >= 1.0);

    Layer *voice = child(child(heatVorn.clientLayer(m_client), QStringLiteral("Applications")), QStringLiteral("Voice MOS"));
    QVERIFY(voice);
    QSet<double> voiceQualities;
    for (const Element *element : voice->elements()) {
        QVERIFY(!element->isMissing());
        voiceQualities << element->quality();
    }
    QVERIFY(voiceQualities.size() > 1);
}

// The client's signal map, painted offscreen, is the stored picture within a small
// tolerance. SV_UPDATE_REFERENCE_PICTURES=1 writes the picture anew (look at it before
// committing it).
void TestExampleTree::renderedSignalLayerMatchesReferencePicture()
{
    HeatVorn heatVorn;
    heatVorn.generate(m_result);
    Layer *signal = child(child(heatVorn.clientLayer(m_client), QStringLiteral("RF Signals")),
                          QStringLiteral("Signal Strength for SSID clinic"));
    QVERIFY(signal);
    const QString path = QStringLiteral(SV_TEST_DATA_DIR "/tests/data/clinic-ward-signal.png");
    const QImage picture = signal->image();
    QVERIFY(!picture.isNull());
    if (qEnvironmentVariableIsSet("SV_UPDATE_REFERENCE_PICTURES"))
        QVERIFY(picture.save(path));
    const QImage reference(path);
    QVERIFY2(!reference.isNull(), qPrintable(path));
    QCOMPARE(picture.size(), reference.size());
    const double share = differingShare(picture, reference, 6);
    QVERIFY2(share < 0.005, qPrintable(QString::number(share)));
}

QTEST_MAIN(TestExampleTree)
#include "tst_exampletree.moc"
