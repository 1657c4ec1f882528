/*
 * Checks the contour loops and the painted picture of a mesh against a plain reference mesh, then
 * its edge cases on one or two hand-placed points. Two tracings of one loop may differ in starting
 * point, direction and place in the list, so the helpers bring both sides to one form before
 * comparing point by point. Pictures are compared by the share of pixels that differ. A level is
 * an index into the gradient's stops, so the tests that look at loops set the gradient first. Each
 * test's elements belong to a local owner declared before the mesh, which therefore outlives it.
 */
#include "mesh.h"
#include "meshsets.h"
#include "prototypeheatvorngenerator.h"
#include "referencemesh.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A loop written from its lowest point, turning the way that puts the lower of its
// two neighbours second, so two tracings of one loop compare equal.
QPolygonF canonical(QPolygonF loop)
{
    // A closed loop may repeat its first point at the end; left in, the rotation would carry the
    // pair into the middle of the loop.
    if (loop.size() > 1 && loop.first() == loop.last())
        loop.removeLast();
    if (loop.isEmpty())
        return loop;
    // Lowest means the smallest x, and among equal x the smallest y.
    auto less = [](const QPointF &a, const QPointF &b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); };
    const int start = int(std::min_element(loop.begin(), loop.end(), less) - loop.begin());
    std::rotate(loop.begin(), loop.begin() + start, loop.end());
    // After the rotation the start's neighbours are the second and the last point. For (0,0),
    // (5,5), (5,0) the last is the lower, so the tail is reversed to give (0,0), (5,0), (5,5).
    if (loop.size() > 2 && less(loop.last(), loop.at(1)))
        std::reverse(loop.begin() + 1, loop.end());
    return loop;
}

QVector<QPolygonF> canonicalSet(const QVector<QPolygonF> &loops)
{
    QVector<QPolygonF> set;
    for (const QPolygonF &loop : loops)
        set.append(canonical(loop));
    // Each canonical loop begins at its lowest point, so ordering by first points lines up the two
    // sets. first() needs a point to read, so no loop may be empty.
    std::sort(set.begin(), set.end(), [](const QPolygonF &a, const QPolygonF &b) {
        if (a.first().x() != b.first().x())
            return a.first().x() < b.first().x();
        return a.first().y() < b.first().y();
    });
    return set;
}

// Compares position by position, so both loops must be canonical already. The tolerance is
// absolute: near 40000 neighbouring doubles lie about 7e-12 apart, so 1e-9 still leaves room for
// rounding there.
bool samePoints(const QPolygonF &a, const QPolygonF &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a.at(i).x() - b.at(i).x()) > 1e-9 || std::abs(a.at(i).y() - b.at(i).y()) > 1e-9)
            return false;
    }
    return true;
}

// A template, so that both mesh classes can be painted the same way; all it needs is a paint()
// taking a painter.
template <typename M>
QImage paintMesh(const M &mesh, const QRectF &frame)
{
    QImage image(frame.toAlignedRect().size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, places neither mesh paints could
    // differ between two pictures.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the frame's top left corner to pixel (0,0), so a cluster far from the origin still
    // lands in the image.
    painter.translate(-frame.topLeft());
    mesh.paint(&painter);
    return image;
}

// The share of pixels whose channels differ by more than the tolerance.
double differingShare(const QImage &a, const QImage &b, int tolerance)
{
    // Pictures of different size count as wholly different, which also keeps the loops below from
    // reading past the smaller one.
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a line as QRgb needs 32 bits per pixel, which the format chosen in paintMesh
        // has.
        const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = la[x], pb = lb[x];
            if (std::abs(qRed(pa) - qRed(pb)) > tolerance || std::abs(qGreen(pa) - qGreen(pb)) > tolerance
                || std::abs(qBlue(pa) - qBlue(pb)) > tolerance || std::abs(qAlpha(pa) - qAlpha(pb)) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace

class TestMesh : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data();
    void matchesReference();
    void offOriginClusterGetsBands();
    void withoutPointsNothingIsPainted();
    void singlePointHasOneRingPerLevelBelowIt();
    void repeatedLocationKeepsEarliestGrade();
    void gradeOnTheLevelBelongsToIt();
    void nanGradeCountsAsFailed();
    void pointRectsAndBounds();
};

void TestMesh::matchesReference_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("radius");
    QTest::newRow("smooth 80") << QByteArray("smooth") << 80 << QPointF() << 150.0;
    QTest::newRow("smooth 300") << QByteArray("smooth") << 300 << QPointF() << 80.0;
    QTest::newRow("noisy 40") << QByteArray("noisy") << 40 << QPointF() << 150.0;
    QTest::newRow("noisy 150") << QByteArray("noisy") << 150 << QPointF() << 80.0;
    QTest::newRow("smooth off origin") << QByteArray("smooth") << 120 << QPointF(40000, -25000) << 100.0;
    QTest::newRow("noisy off origin") << QByteArray("noisy") << 60 << QPointF(-7000, 9000) << 100.0;
    // A grid of spots in the order walked: four points on every square's circle, where
    // the diagonal a square gets depends on the order the points go in; only the
    // pictures are compared there.
    QTest::newRow("walk 2500") << QByteArray("walk") << 2500 << QPointF() << 60.0;
}

// The fast mesh traces the same outlines as the plain method, level by level, where
// no four points share a circle, and paints the same picture.
void TestMesh::matchesReference()
{
    QFETCH(QByteArray, set);
    QFETCH(int, count);
    QFETCH(QPointF, offset);
    QFETCH(double, radius);
    QObject owner;
    const ElementList elements = MeshSets::named(&owner, set.constData(), count, 7 + count, 3000, 2000, offset);
    const QGradientStops stops = PrototypeHeatVornGenerator::gradient();

    // Both meshes get the same elements, radius and stops, so a difference can only come from how
    // they work.
    Mesh mesh(elements, radius);
    mesh.setGradient(stops);
    ReferenceMesh reference(elements, radius);
    reference.setGradient(stops);

    QCOMPARE(mesh.bounds(), reference.bounds());
    QCOMPARE(mesh.levelCount(), reference.levelCount());
    int loops = 0;
    const bool sharedCircles = set == "walk";
    for (int level = 0; !sharedCircles && level < mesh.levelCount(); ++level) {
        const QVector<QPolygonF> fast = canonicalSet(mesh.outlines(level));
        const QVector<QPolygonF> plain = canonicalSet(reference.outlines(level));
        // Compared before the points, because a failed QCOMPARE leaves the test and so keeps
        // plain.at(i) within range.
        QCOMPARE(fast.size(), plain.size());
        for (int i = 0; i < fast.size(); ++i)
            QVERIFY2(samePoints(fast.at(i), plain.at(i)), qPrintable(QStringLiteral("level %1 loop %2").arg(level).arg(i)));
        loops += fast.size();
    }
    // Two meshes without loops would agree as well; asking for more than one loop per level on
    // average shows that something was compared.
    QVERIFY(sharedCircles || loops > mesh.levelCount());

    // Both are painted in the frame of the fast mesh, so the images have the same size.
    const QImage fastPicture = paintMesh(mesh, mesh.bounds());
    const QImage plainPicture = paintMesh(reference, mesh.bounds());
    // Antialiased edges may round differently where one polygon met another.
    QVERIFY2(differingShare(fastPicture, plainPicture, 8) < 0.002,
             qPrintable(QString::number(differingShare(fastPicture, plainPicture, 8))));
}

// A cluster far from the drawing's origin is enclosed by the starting triangle and
// gets its bands.
void TestMesh::offOriginClusterGetsBands()
{
    QObject owner;
    const ElementList elements = MeshSets::make(&owner, 30, false, 3, 400, 300, QPointF(250000, 180000));
    Mesh mesh(elements, 50);
    mesh.setGradient(PrototypeHeatVornGenerator::gradient());
    QVERIFY(!mesh.outlines(0).isEmpty());
    const QImage picture = paintMesh(mesh, mesh.bounds());
    // The image starts at the bounds' top left corner, so the centre is taken relative to it.
    const QPoint centre = (mesh.bounds().center() - mesh.bounds().topLeft()).toPoint();
    QVERIFY(qAlpha(picture.pixel(centre)) > 0);
}

void TestMesh::withoutPointsNothingIsPainted()
{
    QObject owner;
    // This element has a location but its quantity is made without a value, and the mesh must
    // treat it as if it were not there.
    auto *missing = new Element(&owner);
    missing->setIndex(1);
    missing->setLocation(Location(QPointF(10, 10), nullptr));
    missing->setQuantity(Quantity(Quantity::RSSI));
    for (const ElementList &elements : {ElementList(), ElementList{missing}}) {
        Mesh mesh(elements, 40);
        mesh.setGradient(PrototypeHeatVornGenerator::gradient());
        QCOMPARE(mesh.bounds(), QRectF());
        QVERIFY(mesh.pointRects().isEmpty());
        for (int level = 0; level < mesh.levelCount(); ++level)
            QVERIFY(mesh.outlines(level).isEmpty());
    }
}

void TestMesh::singlePointHasOneRingPerLevelBelowIt()
{
    QObject owner;
    auto *element = new Element(&owner);
    element->setIndex(1);
    element->setLocation(Location(QPointF(200, 100), nullptr));
    element->setQuantity(Quantity(0.5, Quantity::None));
    element->setQuality(0.5);
    Mesh mesh({element}, 30);
    mesh.setGradient(PrototypeHeatVornGenerator::gradient());
    for (int level = 0; level < 9; ++level) {
        const QVector<QPolygonF> outlines = mesh.outlines(level);
        // The nine levels lie at 0, 1/8, 2/8 and so on up to 1. With a grade of 0.5, levels 0 to 4
        // have one ring each, 4/8 being equal to the grade, and levels 5 to 8 have none.
        QCOMPARE(outlines.size(), level / 8.0 <= 0.5 ? 1 : 0);
        for (const QPolygonF &ring : outlines)
            QVERIFY(ring.containsPoint(QPointF(200, 100), Qt::OddEvenFill));
    }
}

void TestMesh::repeatedLocationKeepsEarliestGrade()
{
    QObject owner;
    ElementList elements;
    // The order matters: 0.3 enters the list first and is the grade that must count.
    for (double quality : {0.3, 0.9}) {
        auto *element = new Element(&owner);
        element->setLocation(Location(QPointF(50, 60), nullptr));
        element->setQuantity(Quantity(quality, Quantity::None));
        element->setQuality(quality);
        elements.append(element);
    }
    Mesh mesh(elements, 20);
    mesh.setGradient(PrototypeHeatVornGenerator::gradient());
    // Two elements on one spot leave a single square.
    QCOMPARE(mesh.pointRects().size(), 1);
    QCOMPARE(mesh.outlines(2).size(), 1); // level 0.25
    QCOMPARE(mesh.outlines(3).size(), 0); // level 0.375: the later 0.9 does not count
}

// A grade equal to the level belongs to it; the crossing towards a lower point then
// lies 0.99 of the way from that point, and towards the boundary at the rim.
void TestMesh::gradeOnTheLevelBelongsToIt()
{
    QObject owner;
    ElementList elements;
    for (const auto &spot : {qMakePair(QPointF(0, 0), 0.25), qMakePair(QPointF(100, 0), 0.0)}) {
        auto *element = new Element(&owner);
        element->setLocation(Location(spot.first, nullptr));
        element->setQuantity(Quantity(spot.second, Quantity::None));
        element->setQuality(spot.second);
        elements.append(element);
    }
    Mesh mesh(elements, 10);
    // A single stop makes a single level, number 0, at 0.25.
    mesh.setGradient({{0.25, Qt::red}});
    const QVector<QPolygonF> outlines = mesh.outlines(0);
    QCOMPARE(outlines.size(), 1);
    QVERIFY(outlines.first().containsPoint(QPointF(0, 0), Qt::OddEvenFill));
    QVERIFY(!outlines.first().containsPoint(QPointF(100, 0), Qt::OddEvenFill));
    // Going 0.99 of the way from (100,0) to (0,0) ends at x = 100 - 99 = 1. contains() looks for a
    // vertex of that value, whereas containsPoint() above tests the enclosed area.
    QVERIFY(outlines.first().contains(QPointF(1, 0)));
    // The boundary lies 100 pixels and more beyond the points' squares.
    for (const QPointF &p : outlines.first())
        QVERIFY(p == QPointF(1, 0) || std::abs(p.x() - 50) > 100 || std::abs(p.y()) > 100);
}

void TestMesh::nanGradeCountsAsFailed()
{
    QObject owner;
    auto *element = new Element(&owner);
    element->setLocation(Location(QPointF(30, 30), nullptr));
    element->setQuantity(Quantity(1.0, Quantity::None));
    element->setQuality(std::nan(""));
    // The element itself turns the NaN into 0, so the mesh never has to compare with a NaN, which
    // is false for every order.
    QCOMPARE(element->quality(), 0.0);
    Mesh mesh({element}, 10);
    mesh.setGradient(PrototypeHeatVornGenerator::gradient());
    // A grade of 0 still belongs to level 0, which lies at 0, but not to level 1 at 1/8.
    QCOMPARE(mesh.outlines(0).size(), 1);
    QCOMPARE(mesh.outlines(1).size(), 0);
}

void TestMesh::pointRectsAndBounds()
{
    QObject owner;
    ElementList elements;
    for (const QPointF &p : {QPointF(100, 100), QPointF(300, 150)}) {
        auto *element = new Element(&owner);
        element->setLocation(Location(p, nullptr));
        element->setQuantity(Quantity(1, Quantity::None));
        elements.append(element);
    }
    // No gradient is set: the squares and bounds depend only on the locations and the radius.
    Mesh mesh(elements, 25);
    QCOMPARE(mesh.pointRects(), (QVector<QRectF>{QRectF(75, 75, 50, 50), QRectF(275, 125, 50, 50)}));
    // The squares span x from 75 to 325 and y from 75 to 175, hence 250 by 100.
    QCOMPARE(mesh.bounds(), QRectF(75, 75, 250, 100));
}

QTEST_MAIN(TestMesh)
#include "tst_mesh.moc"
