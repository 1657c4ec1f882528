#include "heatmapfixture.h"
#include "layer.h"
#include "layerscene.h"
#include "legend.h"
#include "mapitems.h"
#include "prototypeheatvorngenerator.h"
#include "testsupport/peakmemory.h"

#include "base/debuglog.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A metric layer over the assessment, generated.
Layer *generated(Result *result, const QString &metric, const QString &station)
{
    Layer *layer = Layer::createMetric(metric, metric, station, QString(), true);
    layer->generate(result);
    return layer;
}

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

bool near(QRgb pixel, const QColor &colour, int tolerance = 1)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance
           && qAbs(qBlue(pixel) - colour.blue()) <= tolerance && qAbs(qAlpha(pixel) - colour.alpha()) <= tolerance;
}

} // namespace

// The painter: its gradient, background, point mask, legend band and picture frame.
class TestHeatMapPicture : public QObject
{
    Q_OBJECT

private slots:
    void gradientStops_data();
    void gradientStops();
    void bandsAndBackgroundInsideTheCircles();
    void eachSpotShowsItsOwnGradeAroundIt_data();
    void eachSpotShowsItsOwnGradeAroundIt();
    void layerWithoutElementsShowsTheDrawingOnly();
    void missingElementsGetNoColour();
    void circlesBeyondTheDrawingMoveTheOrigin_data();
    void circlesBeyondTheDrawingMoveTheOrigin();
    void mapOfAnyRadiusStaysWithinTheDrawing_data();
    void mapOfAnyRadiusStaysWithinTheDrawing();
    void legendTexts();
    void pictureOfNothingKeepsOnePixel();
    void narrowLegendKeepsAFont();
    void legendFontFitsItsLine_data();
    void legendFontFitsItsLine();
    void legendTextStaysInsideItsBand_data();
    void legendTextStaysInsideItsBand();
    void nothingStrayAlongThePictureEdge();
    void paintingTracesItsStages();
};

void TestHeatMapPicture::gradientStops_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<QColor>("colour");
    const QList<QColor> colours{{255, 51, 0, 165},  {255, 74, 0, 165},  {255, 117, 0, 165},
                                {255, 160, 0, 165}, {255, 204, 0, 165}, {247, 255, 0, 165},
                                {175, 255, 0, 165}, {103, 255, 0, 165}, {31, 255, 0, 165}};
    for (int i = 0; i < colours.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("stop %1").arg(i))) << i << colours.at(i);
}

void TestHeatMapPicture::gradientStops()
{
    QFETCH(int, stop);
    QFETCH(QColor, colour);
    const QGradientStops stops = PrototypeHeatVornGenerator::gradient();
    QCOMPARE(stops.size(), 9);
    QCOMPARE(stops.at(stop).first, stop / 8.0);
    QCOMPARE(stops.at(stop).second.rgba(), colour.rgba());
}

// On a transparent drawing the picture is the bands themselves: a passing point in
// the colour of the top stop, a failing one in the background, nothing outside.
void TestHeatMapPicture::bandsAndBackgroundInsideTheCircles()
{
    Area *area = Fixture::area(this, QSize(400, 300), 5.0);
    QImage clear(400, 300, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    area->setDrawing(clear);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {100, 150}, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(40, Quantity::CCI))});
    Fixture::addCycle(result, {300, 150}, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(5, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));
    const QImage picture = layer->image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(layer->origin(), QPointF(0, 0));
    QCOMPARE(picture.size(), QSize(400, 320)); // a band of 300 / 15 below
    QVERIFY(near(picture.pixel(100, 150), QColor(31, 255, 0, 165)));
    QVERIFY(near(picture.pixel(300, 150), QColor(255, 0, 0, 165)));
    QCOMPARE(qAlpha(picture.pixel(200, 20)), 0);
    QCOMPARE(qAlpha(picture.pixel(100, 150 + 55)), 0);
}

using Spots = QList<QPair<QPointF, double>>; // where, and the signal strength in dBm

void TestHeatMapPicture::eachSpotShowsItsOwnGradeAroundIt_data()
{
    QTest::addColumn<Spots>("spots");
    QTest::addColumn<QList<QColor>>("colours");
    // With the default signal SLA (minimum -65, target -45 dBm) -52 dBm grades 0.65,
    // -51 dBm 0.7 and -59 dBm 0.3: the stops at 0.625 and 0.25.
    const QColor stop5(247, 255, 0, 165), stop2(255, 117, 0, 165);
    QTest::newRow("five equal spots") << Spots{{{80, 80}, -52}, {{300, 60}, -52}, {{520, 100}, -52},
                                                {{180, 300}, -52}, {{450, 320}, -52}}
                                      << QList<QColor>{stop5, stop5, stop5, stop5, stop5};
    QTest::newRow("two grades") << Spots{{{100, 200}, -51}, {{500, 200}, -59}} << QList<QColor>{stop5, stop2};
}

// A spot's circle shows the grade measured there: a field of equal grades is one
// colour, and between two grades the bands change away from both circles.
void TestHeatMapPicture::eachSpotShowsItsOwnGradeAroundIt()
{
    QFETCH(Spots, spots);
    QFETCH(QList<QColor>, colours);
    const double r = 30.0;
    Area *area = Fixture::area(this, QSize(600, 400), r / 10.0);
    QImage clear(600, 400, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    area->setDrawing(clear);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    for (const auto &spot : spots) {
        Fixture::addCycle(result, spot.first,
                          {Fixture::measurement(c, QStringLiteral("Signal Strength"), Quantity(spot.second, Quantity::RSSI))});
    }
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("Signal Strength"), c));
    QCOMPARE(layer->elements().size(), spots.size());
    const QImage picture = layer->image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(layer->origin(), QPointF(0, 0));
    for (int i = 0; i < spots.size(); ++i) {
        const QPointF centre = spots.at(i).first;
        int checked = 0;
        // Every pixel of the disc but its antialiased rim.
        for (int y = int(centre.y() - r); y <= int(centre.y() + r); ++y) {
            for (int x = int(centre.x() - r); x <= int(centre.x() + r); ++x) {
                if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > r - 2)
                    continue;
                const QRgb pixel = picture.pixel(x, y);
                QVERIFY2(near(pixel, colours.at(i)),
                         qPrintable(QStringLiteral("spot %1 at (%2, %3): %4,%5,%6,%7")
                                        .arg(i).arg(x).arg(y).arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel))
                                        .arg(qAlpha(pixel))));
                ++checked;
            }
        }
        QVERIFY(checked > 2000);
    }
}

void TestHeatMapPicture::layerWithoutElementsShowsTheDrawingOnly()
{
    Area *area = Fixture::area(this, QSize(200, 150));
    Result *result = Fixture::result(area);
    std::unique_ptr<Layer> layer(Layer::createGroup(QStringLiteral("Client"), Layer::Minimum));
    layer->generate(result);
    const QImage picture = layer->image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(200, 160));
    QCOMPARE(picture.pixel(50, 50), qRgba(255, 255, 255, 255));
    for (int x = 0; x < 200; x += 7)
        QCOMPARE(qAlpha(picture.pixel(x, 155)), 0); // no legend
}

void TestHeatMapPicture::missingElementsGetNoColour()
{
    Area *area = Fixture::area(this, QSize(300, 150));
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {100, 70}, {});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("Signal Strength"), c));
    QCOMPARE(layer->elements().size(), 1);
    QVERIFY(layer->elements().first()->isMissing());
    const QImage picture = layer->image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.pixel(100, 70), qRgba(255, 255, 255, 255));
    bool legend = false;
    for (int x = 0; x < picture.width() && !legend; ++x)
        legend = qAlpha(picture.pixel(x, 150 + 6)) > 0;
    QVERIFY(legend);
}

void TestHeatMapPicture::circlesBeyondTheDrawingMoveTheOrigin_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QSize>("size");
    // Radius 100: the circle's square reaches 100 beyond the point.
    QTest::newRow("inside") << QPointF(150, 150) << QPointF(0, 0) << QSize(300, 320);
    QTest::newRow("beyond left and top") << QPointF(30, 60) << QPointF(70, 40) << QSize(370, 363);
    QTest::newRow("beyond right and bottom") << QPointF(280, 290) << QPointF(0, 0) << QSize(380, 416);
}

void TestHeatMapPicture::circlesBeyondTheDrawingMoveTheOrigin()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, origin);
    QFETCH(QSize, size);
    Area *area = Fixture::area(this, QSize(300, 300));
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, point, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(40, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));
    const QImage picture = layer->image();
    QCOMPARE(layer->origin(), origin);
    QCOMPARE(picture.size(), size);
}

void TestHeatMapPicture::mapOfAnyRadiusStaysWithinTheDrawing_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("farSpot"); // a spot measured besides those on the drawing
    // The sample's ward: 1000 x 560 pixels at 25 a metre.
    QTest::newRow("100 m, the Site page's largest") << 100.0 << 25.0 << QPointF(500, 280);
    QTest::newRow("330, the largest a file holds") << 330.0 << 25.0 << QPointF(500, 280);
    QTest::newRow("330 at a million pixels a unit") << 330.0 << 1e6 << QPointF(500, 280);
    QTest::newRow("a spot at the locations' bound") << 330.0 << 1e6 << QPointF(2e6, -2e6);
}

// Circles of influence far larger than the drawing paint a picture no larger than the
// drawing with half its width and height on each side (and the legend band below),
// coloured all over, within a few times its pixels of memory; the circles of the
// scene catch the pointer only over that picture.
void TestHeatMapPicture::mapOfAnyRadiusStaysWithinTheDrawing()
{
    QFETCH(double, radius);
    QFETCH(double, scale);
    QFETCH(QPointF, farSpot);
    Area *area = Fixture::area(this, QSize(1000, 560));
    QImage clear(1000, 560, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    area->setDrawing(clear);
    QVERIFY(area->setDrawingScale(scale));
    QVERIFY(area->setRadiusOfInfluence(radius));
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    int snr = 0;
    for (const QPointF &spot : {QPointF(100, 100), QPointF(900, 120), QPointF(300, 450), QPointF(800, 500), farSpot})
        Fixture::addCycle(result, spot, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(5 + 8 * snr++, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));

    LayerScene scene;
    const double before = statusMiB("VmRSS:");
    QVERIFY(resetPeakMemory());
    const QImage picture = layer->paint(&scene).convertToFormat(QImage::Format_ARGB32);
    const double peak = statusMiB("VmHWM:") - before;
    // 2000 x 1120, with a band of 1120 / 15 below.
    QCOMPARE(picture.size(), QSize(2000, 1195));
    QCOMPARE(layer->origin(), QPointF(500, 280));
    // The picture takes 9 MiB; as many again for the mask, a copy of each and the tiles.
    QVERIFY2(peak < 100, qPrintable(QStringLiteral("peak %1 MiB above the size before").arg(peak)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(1999, 0), QPoint(0, 1119), QPoint(1999, 1119)})
        QVERIFY2(qAlpha(picture.pixel(corner)) > 0, qPrintable(QStringLiteral("(%1, %2)").arg(corner.x()).arg(corner.y())));
    // The best spot in the top stop's colour, the worst in the background's.
    QVERIFY(near(picture.pixel(QPoint(800, 500) + QPoint(500, 280)), QColor(31, 255, 0, 165)));
    QVERIFY(near(picture.pixel(QPoint(100, 100) + QPoint(500, 280)), QColor(255, 0, 0, 165)));

    const QRectF shown(QPointF(0, 0), QSizeF(picture.size()));
    ElementsItem *circles = scene.elementsItem();
    QVERIFY(shown.adjusted(-1, -1, 1, 1).contains(circles->boundingRect())); // a pixel for the dots' rims
    QVERIFY(circles->circleAt(QPointF(1, 1)));
}

void TestHeatMapPicture::legendTexts()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> loss(generated(result, QStringLiteral("Upstream Data Packet Loss"), QStringLiteral("scanner-1")));
    const Legend::Texts lowerIsBetter = Legend::textsOf(loss.get(), result);
    QVERIFY(lowerIsBetter.left.startsWith(QLatin1String("Red: ")));
    QVERIFY(lowerIsBetter.left.endsWith(QLatin1String(" or more")));
    QVERIFY(!lowerIsBetter.right.endsWith(QLatin1String(" or more")));

    std::unique_ptr<Layer> snr(generated(result, QStringLiteral("SNR"), QStringLiteral("laptop-1")));
    const Legend::Texts snrTexts = Legend::textsOf(snr.get(), result);
    QCOMPARE(snrTexts.left, QStringLiteral("Red: Less than 15 dB"));
    QCOMPARE(snrTexts.right, QStringLiteral("Green: 25 dB or more"));

    std::unique_ptr<Layer> group(Layer::createGroup(QStringLiteral("g"), Layer::Minimum));
    Layer *input = Layer::createMetric(QStringLiteral("SNR"), QStringLiteral("SNR"), QStringLiteral("laptop-1"), QString(), true);
    group->addLayer(input);
    group->aggregateOver(input);
    group->generateAll(result);
    const Legend::Texts groupTexts = Legend::textsOf(group.get(), result);
    QCOMPARE(groupTexts.left, QStringLiteral("Red: Minimum quality or less"));
    QCOMPARE(groupTexts.right, QStringLiteral("Green: Target quality or better"));

    Layer empty;
    QVERIFY(Legend::textsOf(&empty, result).left.isEmpty());
    delete area;
}

// A drawing of no pixels and no points still gives a picture: one pixel, no crash;
// a radius of zero colours nothing.
void TestHeatMapPicture::pictureOfNothingKeepsOnePixel()
{
    Area *area = Fixture::area(this, QSize(200, 100), 0.0);
    area->setDrawing(QImage());
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    std::unique_ptr<Layer> empty(Layer::createGroup(QStringLiteral("Client"), Layer::Minimum));
    empty->generate(result);
    QCOMPARE(empty->image().size(), QSize(1, 1));

    Fixture::addCycle(result, {10, 10}, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(40, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));
    const QImage picture = layer->image();
    QVERIFY(!picture.isNull());
}

// A legend too narrow for a font of one pixel still gets one, without the toolkit's
// complaint about a size of zero.
void TestHeatMapPicture::narrowLegendKeepsAFont()
{
    Area *area = Fixture::area(this, QSize(20, 150), 0.5);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {10, 70}, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(20, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const QImage picture = layer->image();
    qInstallMessageHandler(previous);
    QCOMPARE(picture.size(), QSize(20, 160));
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

void TestHeatMapPicture::legendFontFitsItsLine_data()
{
    QTest::addColumn<int>("largestPixels");
    QTest::addColumn<qreal>("lineHeight");
    // The sample's legend: a font as high as the line would lose its descenders.
    QTest::newRow("as high as the line") << 16 << qreal(16);
    QTest::newRow("a report map's band") << 23 << qreal(40.5);
    // Narrow legends: the width keeps the font small enough already.
    QTest::newRow("width limits") << 3 << qreal(16);
    QTest::newRow("no room") << 0 << qreal(0.5);
}

// The texts' font is the largest up to the limit whose line, descenders included,
// fits the half of the legend below the boxes.
void TestHeatMapPicture::legendFontFitsItsLine()
{
    QFETCH(int, largestPixels);
    QFETCH(qreal, lineHeight);
    const QFont font = Legend::textFont(QFont(), largestPixels, lineHeight);
    const int pixels = font.pixelSize();
    QVERIFY(pixels >= 1 && pixels <= qMax(1, largestPixels));
    if (pixels > 1)
        QVERIFY2(QFontMetricsF(font).height() <= lineHeight, qPrintable(QString::number(QFontMetricsF(font).height())));
    if (pixels < largestPixels) {
        QFont larger = font;
        larger.setPixelSize(pixels + 1);
        QVERIFY(QFontMetricsF(larger).height() > lineHeight);
    }
}

void TestHeatMapPicture::legendTextStaysInsideItsBand_data()
{
    QTest::addColumn<QRectF>("band");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    const QString minimum = QStringLiteral("Red: Minimum quality or less");
    const QString target = QStringLiteral("Green: Target quality or better");
    // The sample's band: the font as high as the lower half of the band, so that its
    // line with the descent is taller than the half.
    QTest::newRow("wide band") << QRectF(0, 560, 1050, 37.4) << minimum << target;
    // The font limited by the legend's width instead.
    QTest::newRow("narrow band") << QRectF(0, 150, 90, 30) << minimum << target;
}

// Every pixel of the legend lies in its band, the texts' descenders too (q, y), which
// reach down to the band's last pixel row: the picture ends with the band, and cuts
// off nothing of the legend.
void TestHeatMapPicture::legendTextStaysInsideItsBand()
{
    QFETCH(QRectF, band);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QImage canvas(qCeil(band.right()), qCeil(band.bottom()) + 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        Legend::paint(&painter, band, PrototypeHeatVornGenerator::gradient(), {left, right});
    }
    int lowest = -1;
    int textPixels = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb pixel = canvas.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            lowest = y;
            textPixels += y > band.center().y() && qRed(pixel) < 128 && qGreen(pixel) < 128;
        }
    }
    QVERIFY(textPixels > 0);
    QVERIFY2(lowest < band.bottom(), qPrintable(QStringLiteral("ink on row %1, the band ends at %2").arg(lowest).arg(band.bottom())));
}

// A frame that ends within a pixel (here the band, 307 / 15 high, ends at 327.47)
// leaves no trace of colour in that pixel row outside the circles and the legend.
void TestHeatMapPicture::nothingStrayAlongThePictureEdge()
{
    Area *area = Fixture::area(this, QSize(400, 307), 5.0);
    Result *result = Fixture::result(area);
    const QString c = QStringLiteral("c");
    result->addStation(Fixture::station(c, QStringLiteral("Laptop"), QStringLiteral("Ward"), QString()));
    Fixture::addCycle(result, {200, 150}, {Fixture::measurement(c, QStringLiteral("SNR"), Quantity(5, Quantity::CCI))});
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), c));
    const QImage picture = layer->image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(400, 328));
    // The legend takes at most the right two thirds of the band; left of it is nothing.
    for (int y = 307; y < picture.height(); ++y) {
        for (int x = 0; x < 100; ++x)
            QVERIFY2(qAlpha(picture.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1 at %2,%3").arg(picture.pixel(x, y), 8, 16).arg(x).arg(y)));
    }
}

// One painting writes the time of the mesh, of each of its nine levels and of the
// whole picture into the debug log.
void TestHeatMapPicture::paintingTracesItsStages()
{
    Area *area = Fixture::area(this);
    Result *result = Fixture::wardAssessment(area);
    std::unique_ptr<Layer> layer(generated(result, QStringLiteral("SNR"), QStringLiteral("laptop-1")));
    QVERIFY(!layer->elements().isEmpty());
    QTemporaryDir logs;
    qunsetenv("SV_DEBUG");
    installDebugLog(logs.path(), QStringLiteral("1.2.0"));
    QVERIFY(!layer->image().isNull());
    removeDebugLog();

    QFile file(logs.filePath(QStringLiteral("sv-debug.log")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpression stage(QStringLiteral(R"(^T\d\d:\d\d:\d\d\.\d{3} (PROTOTYPEMESH|PROTOTYPEHEATVORNGENERATOR) (.*): \d+ms$)"));
    QStringList stages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = stage.match(line);
        if (match.hasMatch())
            stages << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    QCOMPARE(stages, (QStringList{"PROTOTYPEMESH Mesh ctor", "PROTOTYPEMESH Level 0", "PROTOTYPEMESH Level 0.125",
                                  "PROTOTYPEMESH Level 0.25", "PROTOTYPEMESH Level 0.375", "PROTOTYPEMESH Level 0.5",
                                  "PROTOTYPEMESH Level 0.625", "PROTOTYPEMESH Level 0.75", "PROTOTYPEMESH Level 0.875",
                                  "PROTOTYPEMESH Level 1", "PROTOTYPEHEATVORNGENERATOR Elapsed"}));
}

QTEST_MAIN(TestHeatMapPicture)
#include "tst_heatmappicture.moc"
