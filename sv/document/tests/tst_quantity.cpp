/*
 * Checks how a Quantity prints, how it scores against a MetricConfig, how its units map to text
 * keys, and how it moves between its null, missing and value states. The table-driven tests come
 * in pairs: a _data method fills the rows and the method of the same name runs once for each row,
 * fetching the columns by name. Units and prefixes travel through the tables as int and are cast
 * back to their enums in the test body. The tests share nothing but a constant string, so they do
 * not depend on their order.
 */
#include "metricconfig.h"
#include "quantity.h"

#include <QtTest>

#include <cmath>

class TestQuantity : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void nullAndMissingIgnoreUnitsAndPrefix();
    void debugText();
    void quality_data();
    void quality();
    void qualityOfEqualThresholdsIsNotAnError();
    void unitKeys_data();
    void unitKeys();
    void unitsOutsideTheEnumPrintWithoutUnitText();
    void kindsAndChanges();
    void equality();
    void copyTakesNoParent();
};

using Units = Quantity::Units;
using Prefix = Quantity::Prefix;

// Built from its code point U+00B5, so the source encoding does not matter. The Greek letter mu is
// a different character and would compare unequal.
static const QString micro(QChar(0x00B5));

void TestQuantity::text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QString>("expected");

    // The casts to int match the columns declared above, since Qt Test requires each streamed
    // value to have its column's type.
    auto row = [](const char *name, double value, Units units, Prefix prefix, const QString &expected) {
        QTest::newRow(name) << value << int(units) << int(prefix) << expected;
    };
    // Default chooses the prefix by magnitude: 54000000 / 1e6 is printed as 54.000 with M.
    row("54 Mbit/s", 54000000, Quantity::BitsPerSecond, Quantity::Default, "54.000 Mbits/s");
    row("rssi", -65, Quantity::RSSI, Quantity::Default, "-65 dBm");
    row("percent", 12.5, Quantity::Percent, Quantity::Default, "12.50 %");
    // A small prefix is used only up to one whole unit of it: 0.001 s still prints as 1.000 ms,
    // while 0.0011 s stays in seconds and is rounded to 0.001 s.
    row("half millisecond", 0.0005, Quantity::Seconds, Quantity::Default, "0.500 ms");
    row("20 ms stays seconds", 0.02, Quantity::Seconds, Quantity::Default, "0.020 s");
    row("no unit kilo", 1500, Quantity::None, Quantity::Default, "1.500 k");
    row("zero", 0, Quantity::BitsPerSecond, Quantity::Default, "0.000 bits/s");
    row("mega asked", 2.5e6, Quantity::BitsPerSecond, Quantity::Mega, "2.500 Mbits/s");
    // Magnitudes this far below nano print as a plain zero, without prefix and without a minus
    // sign.
    row("tiny positive is zero", 5e-13, Quantity::BitsPerSecond, Quantity::Default, "0.000 bits/s");
    row("tiny negative is zero", -5e-13, Quantity::BitsPerSecond, Quantity::Default, "0.000 bits/s");
    // Percent has two decimals and takes no prefix, even when one is asked for.
    row("percent ignores kilo", 1500, Quantity::Percent, Quantity::Kilo, "1500.00 %");
    row("negative mega", -2.5e6, Quantity::BitsPerSecond, Quantity::Default, "-2.500 Mbits/s");
    row("one millisecond", 0.001, Quantity::Seconds, Quantity::Default, "1.000 ms");
    row("just above a millisecond", 0.0011, Quantity::Seconds, Quantity::Default, "0.001 s");
    row("1.5 ms", 0.0015, Quantity::Seconds, Quantity::Default, "0.002 s");
    row("one nanosecond", 1e-9, Quantity::Seconds, Quantity::Default, "1.000 ns");
    row("micro", 5e-7, Quantity::Seconds, Quantity::Default, "0.500 " + micro + "s");
    row("giga", 2e9, Quantity::Bytes, Quantity::Default, "2.000 Gbytes");
    row("tera", 3e12, Quantity::Packets, Quantity::Default, "3.000 Tpackets");
    // CCI prints whole numbers like RSSI, so -12.4 becomes -12.
    row("cci", -12.4, Quantity::CCI, Quantity::Default, "-12 dB");
    row("no prefix asked", 2.5e6, Quantity::BitsPerSecond, Quantity::NoPrefix, "2500000.000 bits/s");
    row("packets per second", 50, Quantity::PacketsPerSecond, Quantity::Default, "50.000 packets/s");
    // With neither unit nor prefix there is no trailing space after the number.
    row("no unit, no prefix", 12, Quantity::None, Quantity::Default, "12.000");
}

void TestQuantity::text()
{
    QFETCH(double, value);
    QFETCH(int, units);
    QFETCH(int, prefix);
    QFETCH(QString, expected);
    const Quantity quantity(value, Units(units));
    QCOMPARE(quantity.toString(Prefix(prefix)), expected);
    // Calling toString without an argument must give the same text as asking for Default.
    if (prefix == Quantity::Default)
        QCOMPARE(quantity.toString(), expected);
}

void TestQuantity::nullAndMissingIgnoreUnitsAndPrefix()
{
    // Steps through the enum by number, so this relies on Default being the lowest prefix and Tera
    // the highest.
    for (int prefix = Quantity::Default; prefix <= Quantity::Tera; ++prefix) {
        QCOMPARE(Quantity().toString(Prefix(prefix)), QStringLiteral("null"));
        QCOMPARE(Quantity(Quantity::BitsPerSecond).toString(Prefix(prefix)), QStringLiteral("missing"));
    }
}

void TestQuantity::debugText()
{
    QString text;
    // The temporary QDebug writes to the string by the end of the statement; trimmed below drops
    // the space it may leave behind.
    QDebug(&text) << Quantity(-65, Quantity::RSSI);
    QCOMPARE(text.trimmed(), QStringLiteral("Qty(-65 dBm)"));
}

void TestQuantity::quality_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<bool>("lowerIsBetter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // The score is (value - minimum) / (target - minimum) and is not clamped: 50 / 100 gives 0.5
    // and 150 / 100 gives 1.5.
    QTest::newRow("half") << 100.0 << 0.0 << false << 50.0 << 0.5;
    QTest::newRow("beyond target") << 100.0 << 0.0 << false << 150.0 << 1.5;
    QTest::newRow("below minimum") << 100.0 << 0.0 << false << -10.0 << -0.1;
    // When lower is better the score is (target - value) / (target - minimum): a value of 1 gives
    // 4 / 4, and 7 gives -2 / 4.
    QTest::newRow("lower: at minimum") << 5.0 << 1.0 << true << 1.0 << 1.0;
    QTest::newRow("lower: at target") << 5.0 << 1.0 << true << 5.0 << 0.0;
    QTest::newRow("lower: worse than target") << 5.0 << 1.0 << true << 7.0 << -0.5;
}

void TestQuantity::quality()
{
    QFETCH(double, target);
    QFETCH(double, minimum);
    QFETCH(bool, lowerIsBetter);
    QFETCH(double, value);
    QFETCH(double, expected);
    const MetricConfig config(target, minimum, lowerIsBetter);
    // qFuzzyCompare is relative and unsuitable for comparing with 0, which one row expects, so
    // both sides are shifted by 1.
    QVERIFY(qFuzzyCompare(1.0 + Quantity(value, Quantity::None).quality(config), 1.0 + expected));
    QCOMPARE(Quantity().quality(config), 0.0);
    QCOMPARE(Quantity(Quantity::None).quality(config), 0.0);
}

void TestQuantity::qualityOfEqualThresholdsIsNotAnError()
{
    const MetricConfig config(5, 5, false);
    // Equal thresholds make the divisor 0: 2 / 0 gives infinity and 0 / 0 gives NaN, so callers
    // must expect non-finite scores.
    QVERIFY(std::isinf(Quantity(7, Quantity::None).quality(config)));
    QVERIFY(std::isnan(Quantity(5, Quantity::None).quality(config)));
}

void TestQuantity::unitKeys_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("key");
    // Plain numbers instead of enumerators, so renumbering the enum makes these rows fail.
    QTest::newRow("bits/s") << 5 << "BitsPerSecond";
    QTest::newRow("rssi") << 2 << "RSSI";
    QTest::newRow("none") << 0 << "None";
    QTest::newRow("cci") << 10 << "CCI";
}

void TestQuantity::unitKeys()
{
    QFETCH(int, units);
    QFETCH(QString, key);
    QCOMPARE(Quantity::unitsKey(units), key);
    QCOMPARE(Quantity::unitsFromKey(key), units);
}

void TestQuantity::unitsOutsideTheEnumPrintWithoutUnitText()
{
    QCOMPARE(Quantity::unitsKey(-1), QString());
    QCOMPARE(Quantity::unitsKey(11), QString());
    // Keys match exactly: case counts, a scope in front is not accepted, and the name of a prefix
    // is not a unit.
    for (const char *key : {"", "bitspersecond", "Quantity::Seconds", "Kilo"})
        QCOMPARE(Quantity::unitsFromKey(QString::fromLatin1(key)), -1);

    Quantity quantity(1500, Quantity::None);
    // An unknown key yields -1, which setUnits keeps as it is; the prefix is still chosen as for a
    // quantity without unit.
    quantity.setUnits(Units(Quantity::unitsFromKey("nonsense")));
    QCOMPARE(int(quantity.units()), -1);
    QCOMPARE(quantity.toString(), QStringLiteral("1.500 k"));
}

void TestQuantity::kindsAndChanges()
{
    Quantity quantity;
    QVERIFY(quantity.isNull());
    QVERIFY(!quantity.isValid());
    QCOMPARE(quantity.value(), 0.0);
    QCOMPARE(quantity.units(), Quantity::None);

    quantity.setValue(3);
    QVERIFY(quantity.isValue());
    QVERIFY(quantity.isValid());

    // Writing the property with false still marks the quantity missing.
    quantity.setProperty("isMissing", false);
    QVERIFY(quantity.isMissing());
    // The 3 set before is no longer readable. Missing and null both read as 0.0, so value() alone
    // cannot tell them from a real zero.
    QCOMPARE(quantity.value(), 0.0);

    // Changing the units leaves the kind alone: the quantity stays missing.
    quantity.setUnits(Quantity::Percent);
    QVERIFY(quantity.isMissing());
    QCOMPARE(quantity.units(), Quantity::Percent);
}

void TestQuantity::equality()
{
    QVERIFY(Quantity(1, Quantity::Bits) == Quantity(1, Quantity::Bits));
    QVERIFY(Quantity(1, Quantity::Bits) != Quantity(1, Quantity::Bytes));
    // Equality is exact, with no tolerance for a difference of 1e-7.
    QVERIFY(Quantity(1, Quantity::Bits) != Quantity(1.0000001, Quantity::Bits));
    Quantity missing(Quantity::Bits);
    Quantity zero(0, Quantity::Bits);
    // Both sides read 0.0 in Bits, so only the kind tells them apart; the same holds for null
    // below.
    QVERIFY(missing != zero);
    Quantity null;
    null.setUnits(Quantity::Bits);
    QVERIFY(null != zero);
}

void TestQuantity::copyTakesNoParent()
{
    // Declared before the quantities so that it is destroyed after them. The other way round it
    // would delete children that live on the stack.
    QObject owner;
    Quantity original(7, Quantity::Seconds, &owner);
    Quantity copy(original);
    QCOMPARE(copy.parent(), nullptr);
    QVERIFY(copy == original);

    Quantity target(&owner);
    // Assignment takes over kind and units but leaves the target under its own parent.
    target = Quantity(Quantity::Bits);
    QCOMPARE(target.parent(), &owner);
    QVERIFY(target.isMissing());
}

QTEST_GUILESS_MAIN(TestQuantity)
#include "tst_quantity.moc"
