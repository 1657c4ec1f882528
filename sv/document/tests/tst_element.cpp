/*
 * Checks the colour given to a grade and the Element that carries a grade, a name made from its
 * index, and a text. The colour table is compared with qualityColor() directly, and once through
 * Element::color(). The other tests set one property at a time and read what follows from it: the
 * object name after an index, the text after a quantity.
 */
#include "element.h"
#include "qualitycolor.h"

#include <QtTest>

#include <cmath>

// The graded point and the one colour ramp of grades.
class TestElement : public QObject
{
    Q_OBJECT

private slots:
    void qualityColours_data();
    void qualityColours();
    void nanGradeIsBlackAndStoredAsFailed();
    void newElement();
    void indexNamesTheElement_data();
    void indexNamesTheElement();
    void elementsOfOneCycleKeepTheirOwnNames();
    void textFallsBackToTheQuantity();
    void colourUsesTheGrade();
};

void TestElement::qualityColours_data()
{
    QTest::addColumn<double>("quality");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("-1") << -1.0 << 1.0 << QColor(255, 0, 0, 255);
    QTest::newRow("0") << 0.0 << 1.0 << QColor(255, 0, 0, 255);
    QTest::newRow("0.05") << 0.05 << 1.0 << QColor(255, 51, 0, 255);
    QTest::newRow("0.1") << 0.1 << 1.0 << QColor(255, 102, 0, 255);
    // Green climbs to 102 at 0.1 and starts again lower just above it, then rises to 127 at 0.3.
    // The pieces of the ramp do not join, and this row holds the step in place.
    QTest::newRow("0.11 drops") << 0.11 << 1.0 << QColor(255, 54, 0, 255);
    QTest::newRow("0.3") << 0.3 << 1.0 << QColor(255, 127, 0, 255);
    QTest::newRow("0.5") << 0.5 << 1.0 << QColor(255, 204, 0, 255);
    QTest::newRow("0.55 jumps") << 0.55 << 1.0 << QColor(255, 255, 0, 255);
    QTest::newRow("0.6 yellow") << 0.6 << 1.0 << QColor(255, 255, 0, 255);
    QTest::newRow("0.7") << 0.7 << 1.0 << QColor(191, 255, 0, 255);
    QTest::newRow("0.8") << 0.8 << 1.0 << QColor(127, 255, 0, 255);
    // From yellow at 0.6, red falls in a straight line to 0 at 1. At 0.9 that is 255 * 0.1 / 0.4 =
    // 63.75, expected as 63: fractions are cut, not rounded.
    QTest::newRow("0.9") << 0.9 << 1.0 << QColor(63, 255, 0, 255);
    QTest::newRow("1") << 1.0 << 1.0 << QColor(0, 255, 0, 255);
    // Grades outside 0 to 1 take the colour of the nearer end, as the row for -1 does at the red
    // side.
    QTest::newRow("1.5 green") << 1.5 << 1.0 << QColor(0, 255, 0, 255);
    QTest::newRow("alpha 0.65") << 0.0 << 0.65 << QColor(255, 0, 0, 165);
}

void TestElement::qualityColours()
{
    QFETCH(double, quality);
    QFETCH(double, alpha);
    QFETCH(QColor, colour);
    // Compared as 8-bit values, because QColor keeps 16 bits a channel and a colour made from
    // fractions may differ there.
    QCOMPARE(qualityColor(quality, alpha).rgba(), colour.rgba());
}

void TestElement::nanGradeIsBlackAndStoredAsFailed()
{
    QCOMPARE(qualityColor(std::nan(""), 1.0).rgba(), QColor(0, 0, 0, 255).rgba());
    Element element;
    element.setQuality(std::nan(""));
    // The setter turns NaN into 0, the grade of a failed point, so later comparisons of grades
    // never meet a NaN.
    QCOMPARE(element.quality(), 0.0);
    element.setQuality(0.75);
    QCOMPARE(element.quality(), 0.75);
}

void TestElement::newElement()
{
    Element element;
    // Without an index the name has no number, though index() says 0; setIndex(0) would make it
    // "element0".
    QCOMPARE(element.objectName(), QStringLiteral("element"));
    QCOMPARE(element.index(), 0);
    QCOMPARE(element.quality(), 0.0);
    QVERIFY(element.dateTime().isNull());
    QVERIFY(element.location().isNull());
    QVERIFY(element.quantity().isNull());
    QCOMPARE(element.text(), QStringLiteral("null"));
}

void TestElement::indexNamesTheElement_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << QStringLiteral("element0");
    QTest::newRow("7") << 7 << QStringLiteral("element7");
    QTest::newRow("10000") << 10000 << QStringLiteral("element10000");
    QTest::newRow("beyond a million") << 2000000 << QStringLiteral("element2000000");
    QTest::newRow("negative") << -3 << QStringLiteral("element-3");
}

void TestElement::indexNamesTheElement()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    Element set;
    set.setIndex(index);
    QCOMPARE(set.objectName(), name);
    QCOMPARE(set.index(), index);
    // Declared before its child, so the child is destroyed first and leaves its parent. The other
    // way round the parent would delete an object on the stack.
    QObject layer;
    const Element made(index, &layer);
    QCOMPARE(made.objectName(), name);
    QCOMPARE(made.index(), index);
    // The lookup by name proves both the parent and the name passed through the constructor.
    QCOMPARE(layer.findChild<Element *>(name), &made);
}

// Elements of one cycle in several layers share their name's text, yet renaming one leaves
// the others; an element made on another thread is named alike.
void TestElement::elementsOfOneCycleKeepTheirOwnNames()
{
    QObject first, second;
    Element a(12, &first), b(12, &second);
    a.setObjectName(QStringLiteral("renamed"));
    QCOMPARE(b.objectName(), QStringLiteral("element12"));
    b.setIndex(13);
    QCOMPARE(b.objectName(), QStringLiteral("element13"));
    QString onThread;
    QThread *thread = QThread::create([&onThread] { onThread = Element(12, nullptr).objectName(); });
    thread->start();
    // The text written by the thread may be read only after wait() has returned; until then both
    // threads could touch it.
    QVERIFY(thread->wait(10000));
    delete thread;
    QCOMPARE(onThread, QStringLiteral("element12"));
    QCOMPARE(Element(12, nullptr).objectName(), QStringLiteral("element12"));
}

void TestElement::textFallsBackToTheQuantity()
{
    Element element;
    element.setQuantity(Quantity(Quantity::RSSI));
    // A quantity made from a unit alone counts as missing, which is not the same as the null
    // quantity of a new element, whose text is "null".
    QVERIFY(element.isMissing());
    QCOMPARE(element.text(), QStringLiteral("missing"));
    element.setText(QStringLiteral("Failed: laptop Signal Strength: -80 dBm"));
    QCOMPARE(element.text(), QStringLiteral("Failed: laptop Signal Strength: -80 dBm"));
    // An empty text gives way to the quantity again, so the -52 set next shows with its unit.
    element.setText(QString());
    element.setQuantity(Quantity(-52, Quantity::RSSI));
    QVERIFY(element.isValue());
    QCOMPARE(element.text(), QStringLiteral("-52 dBm"));
}

void TestElement::colourUsesTheGrade()
{
    Element element;
    element.setQuality(0.8);
    QCOMPARE(element.color(0.65).rgba(), QColor(127, 255, 0, 165).rgba());
}

QTEST_MAIN(TestElement)
#include "tst_element.moc"
