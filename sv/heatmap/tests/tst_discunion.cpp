// Clearing the union of many circles gives the picture that clearing every circle
// one by one gives, whether circles crowd along a walk, lie at random, sit off the
// pixel grid, are smaller than a block or reach past the picture's edge.
#include "discunion.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// QImage leaves new pixels uninitialised, so the fill is needed. Starting from alpha 255
// everywhere, the alpha left afterwards shows how far each pixel was cleared.
QImage opaque(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// The expected picture. No pen is set, so QPainter's default pen, one pixel wide, clears the
// outline too and each circle reaches about half a pixel beyond its rectangle.
QImage clearedOneByOne(const QSize &size, const QVector<QRectF> &discs)
{
    QImage image = opaque(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::SolidPattern);
    for (const QRectF &disc : discs)
        painter.drawEllipse(disc);
    return image;
}

// Compares alpha only, which is enough because the pictures start black and clearing adds no
// colour. Both images must have the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            largest = qMax(largest, qAbs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    }
    return largest;
}

// Turns a centre and radius into the bounding rectangle: centre (10, 10) with radius 2 gives x 8,
// y 8, width 4, height 4.
QRectF disc(const QPointF &centre, double r)
{
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

} // namespace

class TestDiscUnion : public QObject
{
    Q_OBJECT

private slots:
    void sameAsClearingEachCircle_data();
    void sameAsClearingEachCircle();
};

void TestDiscUnion::sameAsClearingEachCircle_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<QRectF>>("discs");

    // 32 rows of 52 centres make 1664 circles, 7 and 9 pixels apart with radius 40, so neighbours
    // overlap heavily.
    QVector<QRectF> walk;
    for (int y = 20; y < 300; y += 9) {
        for (int x = 20; x < 380; x += 7)
            walk << disc(QPointF(x, y), 40);
    }
    QTest::newRow("a dense walk") << QSize(400, 320) << walk;

    // The fixed seed repeats the same number sequence in each run, so a failure can be reproduced.
    QRandomGenerator random(7);
    QVector<QRectF> scattered;
    for (int i = 0; i < 600; ++i)
        scattered << disc(QPointF(random.bounded(400.0), random.bounded(320.0)), 25.5);
    QTest::newRow("random spots off the grid") << QSize(400, 320) << scattered;

    QTest::newRow("circles smaller than a block")
        << QSize(100, 100) << QVector<QRectF>{disc({10, 10}, 2), disc({11.5, 12.25}, 3), disc({50, 50}, 1)};
    // Two circles are centred on opposite corners. The third has its centre 50 above the picture
    // and reaches down to y = 20.
    QTest::newRow("circles past the edges")
        << QSize(150, 90) << QVector<QRectF>{disc({0, 0}, 60), disc({150, 90}, 60), disc({75, -50}, 70)};
    QTest::newRow("one circle") << QSize(200, 200) << QVector<QRectF>{disc({100.3, 99.7}, 80)};
    // With no circles both pictures must stay fully opaque.
    QTest::newRow("none") << QSize(50, 50) << QVector<QRectF>();
}

void TestDiscUnion::sameAsClearingEachCircle()
{
    QFETCH(QSize, size);
    QFETCH(QVector<QRectF>, discs);
    QImage image = opaque(size);
    clearDiscs(image, discs);
    // One alpha step out of 255 is allowed, since blending overlapping soft edges in another way
    // can round differently.
    QVERIFY(largestDifference(image, clearedOneByOne(size, discs)) <= 1);
}

QTEST_MAIN(TestDiscUnion)
#include "tst_discunion.moc"
