/*
 * Takes Measurement and Location records through setting, writing and reading back, and compares
 * what comes out. Most cases build a record or a piece of XML, pass it through saveTo or parseFrom
 * by way of the helpers element() and saved(), and check the fields of the result. Cases about the
 * stream reader itself drive a QXmlStreamReader directly and must move it onto the start element
 * before a record parses. Both helpers keep a static document that outlives the elements they hand
 * out. Tables come from slots with the _data suffix.
 */
#include "location.h"
#include "base/notice.h"
#include "measurement.h"
#include "quantity.h"

#include <QDomDocument>
#include "domtesting.h"

#include <QtTest>

#include <cstring>

// Records and their elements in the project file, with the rules for older files.
class TestMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void freshRecord();
    void assignmentLeavesTagsCopyTakesThem();
    void clearKeepsTags();
    void emptyTagValueRemovesTag();
    void debugTexts();
    void locationElement();
    // QtTest finds the table of a test by its name plus _data, so the two slots must be renamed
    // together.
    void locationsLieWithinTheirBound_data();
    void locationsLieWithinTheirBound();
    void writtenAndReadBack_data();
    void writtenAndReadBack();
    void nullQuantitySurvivesTheFile();
    void tagsAreWrittenInNameOrder();
    void rewritingChangesNothing_data();
    void rewritingChangesNothing();
    void legacyElements_data();
    void legacyElements();
    void elementWithoutAttributes();
    void readingOverAFilledRecord_data();
    void readingOverAFilledRecord();
    void numbersReadAsQtReadsThem_data();
    void numbersReadAsQtReadsThem();
    void numbersThatAreNotFiniteAreNeverKept_data();
    void numbersThatAreNotFiniteAreNeverKept();
    void readMakesTheFreshRecordParsed();
    void manyDistinctTextsReadBack();
    void recordsReadWithTheSameTagsStayApart();
};

// All calls share one document, and setContent replaces what it held. Use the element returned
// before asking for the next one.
static QDomElement element(const QString &xml)
{
    static QDomDocument document; // keeps the nodes alive
    document.setContent(xml);
    return document.documentElement();
}

// The element is created by the static document but never appended to it. Each call makes a new
// element, and the document that owns it is still there after the return.
static QDomElement saved(const Measurement &measurement)
{
    static QDomDocument document;
    QDomElement item = document.createElement(QStringLiteral("measurement"));
    saveTo(measurement, item);
    return item;
}

using Tags = Measurement::Tags;

void TestMeasurement::freshRecord()
{
    // Taken before the record is built, since a fresh record carries the time of its construction
    // and that may not lie earlier.
    const QDateTime before = QDateTime::currentDateTime();
    Measurement measurement;
    QCOMPARE(measurement.cycle(), -1);
    QVERIFY(measurement.location().isNull());
    QVERIFY(measurement.isNull());
    QVERIFY(!measurement.isValid());
    QVERIFY(measurement.metric().isEmpty());
    QVERIFY(measurement.tags().isEmpty());
    QVERIFY(measurement.dateTime() >= before);
}

// Assignment and copying differ: operator= brings the cycle over but no tags, while the copy
// constructor takes the tags and leaves the new record without a parent. Turning one form into the
// other in calling code therefore gains or loses tags.
void TestMeasurement::assignmentLeavesTagsCopyTakesThem()
{
    Measurement tagged;
    tagged.setTag("metric", "Ecosystem Upstream Tx Rate");
    tagged.setCycle(4);

    // Declared first and assigned on its own line, because "Measurement assigned = tagged" would
    // run the copy constructor instead.
    Measurement assigned;
    assigned = tagged;
    QCOMPARE(assigned.cycle(), 4);
    QVERIFY(assigned.tags().isEmpty());

    const Measurement copied(tagged);
    QCOMPARE(copied.tags(), tagged.tags());
    QCOMPARE(copied.parent(), nullptr);
}

// After clear() the cycle is back at -1 and the quantity is null, but tags stay. Code that reuses
// a record for another device has to replace or remove them itself.
void TestMeasurement::clearKeepsTags()
{
    Measurement measurement;
    measurement.setTag("ecosystem device", "box");
    measurement.setCycle(3);
    measurement.setQuantity(Quantity(1, Quantity::Bits));
    measurement.clear();
    QCOMPARE(measurement.cycle(), -1);
    QVERIFY(measurement.isNull());
    QCOMPARE(measurement.tag("ecosystem device"), QStringLiteral("box"));
}

// Setting an empty value is how a tag is removed, so a record cannot hold a tag with an empty
// value. The same rule applies to tags read from a file, as the legacy row where b is set to 2 and
// then to nothing shows.
void TestMeasurement::emptyTagValueRemovesTag()
{
    Measurement measurement;
    measurement.setTag("metric", "x");
    QVERIFY(measurement.hasTag("metric"));
    measurement.setTag("metric", QString());
    QVERIFY(!measurement.hasTag("metric"));
}

void TestMeasurement::debugTexts()
{
    Measurement measurement;
    measurement.setCycle(2);
    measurement.setMetric("SNR");
    measurement.setQuantity(Quantity(30, Quantity::CCI));
    measurement.setPrimaryClient("laptop");
    measurement.setBssid("00:11:22:33:44:55");
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete on the next line. It
    // puts a space after each item, hence the trimmed() in the comparison.
    QDebug(&text) << measurement << Location() << Location(QPointF(1, 2), nullptr);
    QCOMPARE(text.trimmed(), QStringLiteral("Msmt(2,SNR,Qty(30 dB),laptop,00:11:22:33:44:55) Loc(null) Loc(QPointF(1,2))"));
}

void TestMeasurement::locationElement()
{
    static QDomDocument document;
    QDomElement item = document.createElement("location");
    // The origin is written as no attributes at all, and an element without attributes reads as a
    // null location, as the last step of this test shows. The element is still bare and can be
    // used again below.
    saveTo(Location(QPointF(0, 0), nullptr), item);
    QVERIFY(!item.hasAttributes());

    saveTo(Location(QPointF(12.25, 0.1), nullptr), item);
    Location read;
    parseFrom(read, item, "1.2");
    QCOMPARE(read.point(), QPointF(12.25, 0.1));

    Location partial(QPointF(5, 6), nullptr);
    // An attribute that is present but empty counts as absent here: y keeps the 6 it had while x
    // becomes 7.
    parseFrom(partial, element("<location x=\"7\" y=\"\"/>"), "1.2");
    QCOMPARE(partial.point(), QPointF(7, 6));

    Location empty;
    parseFrom(empty, element("<location/>"), "1.2");
    QVERIFY(empty.isNull());
}

void TestMeasurement::locationsLieWithinTheirBound_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("placeable");
    // The bound itself is included: 2000000 and -2000000 are placeable, while 2000000.5 is not.
    QTest::newRow("at the bound") << 2e6 << -2e6 << true;
    QTest::newRow("x beyond") << 2000000.5 << 1.0 << false;
    QTest::newRow("y beyond") << 1.0 << -2000001.0 << false;
    QTest::newRow("1e20") << 1e20 << -1e20 << false;
    QTest::newRow("NaN") << qQNaN() << 1.0 << false;
    QTest::newRow("infinity") << 1.0 << qInf() << false;
}

// A location's coordinates lie within the bound however they are set, as a script
// sets them through the properties; a refused one leaves the location as it was.
void TestMeasurement::locationsLieWithinTheirBound()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, placeable);
    Notifications notifications;
    NoticeRouter router(&notifications);
    // Installed before the first refusal, so that the notices raised below reach the list.
    router.install();
    QStringList notices;
    connect(&notifications, &Notifications::notify, this, [&](const Notice &notice) { notices << notice.message(); });

    // The whole point is placeable only if both coordinates are. The overload used further down
    // judges a single coordinate.
    QCOMPARE(Location::isPlaceable(QPointF(x, y)), placeable);
    const QPointF start(3, 4);
    Location set(start, nullptr);
    set.setPoint(QPointF(x, y));
    QCOMPARE(set.point(), placeable ? QPointF(x, y) : start);
    Location byProperty(start, nullptr);
    byProperty.setProperty("x", x);
    byProperty.setProperty("y", y);
    const bool xPlaceable = Location::isPlaceable(x), yPlaceable = Location::isPlaceable(y);
    // setPoint() takes both coordinates or neither, but each property is judged alone. With x
    // 2000000.5 and y 1, starting at (3, 4), setPoint() leaves (3, 4) and the properties give (3,
    // 1).
    QCOMPARE(byProperty.point(), QPointF(xPlaceable ? x : start.x(), yPlaceable ? y : start.y()));
    // One notice for each refused call: setPoint(), x and y. The row 1e20 gives three, "x beyond"
    // two, since its y is accepted, and "at the bound" none.
    QCOMPARE(notices.size(), int(!placeable) + int(!xPlaceable) + int(!yPlaceable));
    for (const QString &notice : notices)
        QVERIFY2(notice.startsWith("A location must lie from -2000000 to 2000000 in x and y, not at ("), qPrintable(notice));
}

void TestMeasurement::writtenAndReadBack_data()
{
    QTest::addColumn<Quantity>("quantity");
    QTest::addColumn<Tags>("tags");
    // What is read can differ from what was set: a record without an ecosystem device tag comes
    // back with the default one.
    QTest::addColumn<Tags>("tagsRead");

    const Tags none;
    const Tags device{{"ecosystem device", "Ecosystem device"}};
    const Tags ecosystem{{"ecosystem device", "QT4807"}, {"grouping", "Laptop_1"}};
    QTest::newRow("value, no tags") << Quantity(54000000, Quantity::BitsPerSecond) << none << device;
    QTest::newRow("value with tags") << Quantity(0.1, Quantity::Seconds) << ecosystem << ecosystem;
    QTest::newRow("missing") << Quantity(Quantity::RSSI) << none << device;
    // One third has no finite decimal form, so the row shows whether enough digits are written to
    // get the number back.
    QTest::newRow("full precision") << Quantity(1.0 / 3.0, Quantity::Percent) << none << device;
}

void TestMeasurement::writtenAndReadBack()
{
    QFETCH(Quantity, quantity);
    QFETCH(Tags, tags);
    QFETCH(Tags, tagsRead);

    Measurement written;
    written.setCycle(3);
    written.setQuantity(quantity);
    written.setLocation(Location(QPointF(120.5, 88.25), nullptr));
    written.setMetric("Downstream Data Goodput");
    written.setPrimaryClient("laptop-1 [10.0.0.5:18100]");
    written.setSecondaryClient("Server");
    written.setBssid("00:11:22:33:44:55");
    // Differs from the BSSID above in its last pair, so that a mix-up of the two attributes would
    // show.
    written.setUsedBssid("00:11:22:33:44:66");
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        written.setTag(it.key(), it.value());

    Measurement read;
    parseFrom(read, saved(written), "1.2");
    QCOMPARE(read.cycle(), 3);
    QVERIFY(read.quantity() == quantity);
    QCOMPARE(read.location().point(), written.location().point());
    // Compared in seconds because the file holds whole seconds, while the record being written has
    // the clock's milliseconds.
    QCOMPARE(read.dateTime().toSecsSinceEpoch(), written.dateTime().toSecsSinceEpoch());
    QCOMPARE(read.metric(), written.metric());
    QCOMPARE(read.primaryClient(), written.primaryClient());
    QCOMPARE(read.secondaryClient(), written.secondaryClient());
    QCOMPARE(read.bssid(), written.bssid());
    QCOMPARE(read.usedBssid(), written.usedBssid());
    QCOMPARE(read.tags(), tagsRead);
}

// A null quantity is neither missing nor 0, yet its element says isMissing 0 and value 0. Reading
// it back as null therefore rests on something besides these two attributes; the isNull attribute
// in the rows of readingOverAFilledRecord_data() is what the reader takes for it. The units
// survive as well.
void TestMeasurement::nullQuantitySurvivesTheFile()
{
    Measurement written;
    written.setCycle(1);
    Quantity null;
    null.setUnits(Quantity::BitsPerSecond);
    written.setQuantity(null);

    const QDomElement item = saved(written);
    // Older readers see the value 0, as before.
    QCOMPARE(item.attribute("isMissing"), QStringLiteral("0"));
    QCOMPARE(item.attribute("value"), QStringLiteral("0"));

    Measurement read;
    parseFrom(read, item, "1.2");
    QVERIFY(read.isNull());
    QCOMPARE(read.units(), Quantity::BitsPerSecond);
}

void TestMeasurement::tagsAreWrittenInNameOrder()
{
    Measurement measurement;
    // Neither sorted nor reversed, so that writing in the order of setting could not pass by
    // chance.
    const QStringList names{"metric", "grouping", "ecosystem device", "zone", "a"};
    for (const QString &name : names)
        measurement.setTag(name, name + " value");
    const QDomElement tags = saved(measurement).firstChildElement("tags");
    QStringList written;
    for (QDomElement tag = tags.firstChildElement("tag"); !tag.isNull(); tag = tag.nextSiblingElement("tag"))
        written << tag.attribute("name");
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(written, sorted);
}

void TestMeasurement::rewritingChangesNothing_data()
{
    QTest::addColumn<QString>("metric");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<int>("writtenTags"); // -1: no tags element

    const QString device = "ecosystem device";
    QTest::newRow("untagged") << "SNR" << Tags() << -1;
    QTest::newRow("default device only") << "SNR" << Tags{{device, "Ecosystem device"}} << -1;
    // The writer has to put down an empty tags element here. Without one, the reader would take
    // the upstream rate for an old record and add a metric tag that this record never had. That is
    // why the count is 0 and not -1.
    QTest::newRow("untagged upstream rate") << "Ecosystem Upstream Tx Rate" << Tags() << 0;
    QTest::newRow("upstream rate with metric")
        << "Ecosystem Upstream Rx Rate" << Tags{{"metric", "Ecosystem Upstream Rx Rate"}} << 1;
    QTest::newRow("own device") << "Ecosystem Traffic" << Tags{{device, "QT4807"}} << 1;
    // Two tags are set but one is written: the device has its default value, which the reader puts
    // back by itself.
    QTest::newRow("grouping") << "Ecosystem Connected Client Count"
                              << Tags{{device, "Ecosystem device"}, {"grouping", "Laptop_1"}} << 1;
}

// What the reader adds (the default ecosystem device, the metric of tagless upstream
// rates) is left out by the writer, so a file saved again is the same file.
void TestMeasurement::rewritingChangesNothing()
{
    QFETCH(QString, metric);
    QFETCH(Tags, tags);
    QFETCH(int, writtenTags);

    Measurement record;
    record.setMetric(metric);
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        record.setTag(it.key(), it.value());

    static QDomDocument document;
    QDomElement first = document.createElement("measurement");
    saveTo(record, first);
    const QDomElement tagsElement = first.firstChildElement("tags");
    // Tells a tags element that is absent (-1) from one that is there but empty (0), because the
    // reader treats the two differently for upstream rates.
    QCOMPARE(tagsElement.isNull() ? -1 : tagsElement.elementsByTagName("tag").size(), writtenTags);

    Measurement read;
    parseFrom(read, first, "1.2");
    QDomElement second = document.createElement("measurement");
    saveTo(read, second);
    QString a, b;
    QTextStream streamA(&a), streamB(&b);
    first.save(streamA, 0);
    second.save(streamB, 0);
    // Both streams are flushed before the strings are compared, so that no text is left in a
    // buffer.
    streamA.flush();
    streamB.flush();
    QCOMPARE(b, a);
    Measurement readAgain;
    parseFrom(readAgain, second, "1.2");
    QCOMPARE(readAgain.tags(), read.tags());
}

void TestMeasurement::legacyElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<double>("value");

    const QString ecosystemDevice = "ecosystem device";
    // Without a tags element, an upstream rate gets a metric tag from its metric attribute, in
    // addition to the default device.
    QTest::newRow("rx rate without tags")
        << "<measurement metric=\"Ecosystem Upstream Rx Rate\" value=\"5\"/>"
        << Tags{{"metric", "Ecosystem Upstream Rx Rate"}, {ecosystemDevice, "Ecosystem device"}} << false << 5.0;
    QTest::newRow("tx rate without tags")
        << "<measurement metric=\"Ecosystem Upstream Tx Rate\"/>"
        << Tags{{"metric", "Ecosystem Upstream Tx Rate"}, {ecosystemDevice, "Ecosystem device"}} << false << 0.0;
    // An empty tags element is enough to stop the metric tag from being added. Only its absence
    // marks the older form.
    QTest::newRow("rx rate with empty tags")
        << "<measurement metric=\"Ecosystem Upstream Rx Rate\"><tags/></measurement>"
        << Tags{{ecosystemDevice, "Ecosystem device"}} << false << 0.0;
    // When a grouping starts with PDA_, each PDA in it becomes Smartphone, not just the first. The
    // next row has PDA further in and stays as it is.
    QTest::newRow("PDA at the start")
        << "<measurement><tags><tag name=\"grouping\" value=\"PDA_Laptop_PDA_x\"/></tags></measurement>"
        << Tags{{"grouping", "Smartphone_Laptop_Smartphone_x"}, {ecosystemDevice, "Ecosystem device"}} << false << 0.0;
    QTest::newRow("PDA not at the start")
        << "<measurement><tags><tag name=\"grouping\" value=\"Laptop_PDA_\"/></tags></measurement>"
        << Tags{{"grouping", "Laptop_PDA_"}, {ecosystemDevice, "Ecosystem device"}} << false << 0.0;
    // Tags are applied in document order: b is set to 2 and then removed by its empty value, while
    // a is found although it lies one level deeper.
    QTest::newRow("tags at any depth, empty value removes")
        << "<measurement><tags><group><tag name=\"a\" value=\"1\"/></group>"
           "<tag name=\"b\" value=\"2\"/><tag name=\"b\" value=\"\"/></tags></measurement>"
        << Tags{{"a", "1"}, {ecosystemDevice, "Ecosystem device"}} << false << 0.0;
    QTest::newRow("own ecosystem device kept")
        << "<measurement><tags><tag name=\"ecosystem device\" value=\"QT4807\"/></tags></measurement>"
        << Tags{{ecosystemDevice, "QT4807"}} << false << 0.0;
    // The 12 is not kept beside the missing mark: value() gives 0.
    QTest::newRow("missing drops its value")
        << "<measurement isMissing=\"1\" value=\"12\"/>"
        << Tags{{ecosystemDevice, "Ecosystem device"}} << true << 0.0;
}

void TestMeasurement::legacyElements()
{
    QFETCH(QString, xml);
    QFETCH(Tags, tags);
    QFETCH(bool, missing);
    QFETCH(double, value);
    Measurement read;
    parseFrom(read, element(xml), "1.2");
    QCOMPARE(read.tags(), tags);
    QCOMPARE(read.isMissing(), missing);
    QCOMPARE(read.value(), value);
}

void TestMeasurement::elementWithoutAttributes()
{
    // In whole seconds, because parsing drops the milliseconds of the record's time. A finer limit
    // could lie after the time read.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Measurement read;
    parseFrom(read, element("<measurement/>"), "1.2");
    QCOMPARE(read.cycle(), -1);
    // Parsing changes the kind: a fresh record is null, but an element that names neither null nor
    // missing gives the value 0.
    QVERIFY(read.isValue());
    QCOMPARE(read.value(), 0.0);
    QCOMPARE(read.units(), Quantity::None);
    QVERIFY(read.dateTime().toSecsSinceEpoch() >= before);
    QVERIFY(read.location().isNull());
    QVERIFY(read.metric().isEmpty());
    QCOMPARE(read.tags(), (Tags{{"ecosystem device", "Ecosystem device"}}));

    Measurement odd;
    // Text that cannot be read is not the same as no attribute. The cycle "x" gives 0 where an
    // absent cycle leaves -1, the time "soon" gives the epoch rather than the clock, and unknown
    // units give -1 rather than None.
    parseFrom(odd, element("<measurement units=\"furlongs\" datetime=\"soon\" cycle=\"x\"/>"), "1.2");
    QCOMPARE(int(odd.units()), -1);
    QCOMPARE(odd.cycle(), 0);
    QCOMPARE(odd.dateTime(), QDateTime::fromSecsSinceEpoch(0));
    QCOMPARE(saved(odd).attribute("units"), QString());
}

// An element read into a record that already holds values keeps what the element
// does not name; a null or missing value replaces the number.
void TestMeasurement::readingOverAFilledRecord_data()
{
    QTest::addColumn<QString>("xml");
    // Kind and units travel as int because units that were not recognised are -1, which is no
    // named unit.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QString>("metric");
    QTest::addColumn<Tags>("tags");

    const Tags grouped{{"grouping", "Laptop_1"}, {"ecosystem device", "Ecosystem device"}};
    // The value is the exception to keeping what the element does not name: the 5 set before
    // becomes 0, while units, cycle, metric and grouping stay. The default device is added to the
    // tags already there.
    QTest::newRow("empty element") << "<measurement/>" << int(Quantity::Value) << 0.0
                                   << int(Quantity::BitsPerSecond) << 3 << "SNR" << grouped;
    QTest::newRow("null") << "<measurement isNull=\"1\" value=\"9\"/>" << int(Quantity::Null) << 0.0
                          << int(Quantity::BitsPerSecond) << 3 << "SNR" << grouped;
    QTest::newRow("missing, new units") << "<measurement isMissing=\"1\" value=\"9\" units=\"Percent\"/>"
                                        << int(Quantity::Missing) << 0.0 << int(Quantity::Percent) << 3 << "SNR"
                                        << grouped;
    QTest::newRow("value and names") << "<measurement value=\"2.5\" cycle=\"7\" metric=\"Noise\"/>"
                                     << int(Quantity::Value) << 2.5 << int(Quantity::BitsPerSecond) << 7 << "Noise"
                                     << grouped;
    // Empty units are not treated as absent: they replace BitsPerSecond with -1.
    QTest::newRow("no units key") << "<measurement value=\"1\" units=\"\"/>" << int(Quantity::Value) << 1.0 << -1
                                  << 3 << "SNR" << grouped;
}

void TestMeasurement::readingOverAFilledRecord()
{
    QFETCH(QString, xml);
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(int, units);
    QFETCH(int, cycle);
    QFETCH(QString, metric);
    QFETCH(Tags, tags);

    Measurement record;
    record.setCycle(3);
    record.setMetric("SNR");
    record.setPrimaryClient("Phone");
    record.setQuantity(Quantity(5, Quantity::BitsPerSecond));
    record.setDateTime(QDateTime::fromMSecsSinceEpoch(1700000000123));
    record.setTag("grouping", "Laptop_1");
    parseFrom(record, element(xml), "1.2");

    QCOMPARE(int(record.quantity().kind()), kind);
    QCOMPARE(record.value(), value);
    QCOMPARE(int(record.units()), units);
    QCOMPARE(record.cycle(), cycle);
    QCOMPARE(record.metric(), metric);
    QCOMPARE(record.primaryClient(), QStringLiteral("Phone"));
    // The time is kept although the element has none, but it is cut to the second: 1700000000123
    // becomes 1700000000000.
    QCOMPARE(record.dateTime(), QDateTime::fromMSecsSinceEpoch(1700000000000));
    QCOMPARE(record.tags(), tags);
}

// Every number of a record reads as Qt's own conversion of the text reads it.
void TestMeasurement::numbersReadAsQtReadsThem_data()
{
    QTest::addColumn<QString>("text");
    // The texts sit at the edges of number reading: more digits than an int or a double holds
    // (9007199254740993 is 2 to the power 53, plus 1), blanks and signs, unfinished exponents, and
    // the smallest and largest doubles. None becomes infinite; texts that do belong to
    // numbersThatAreNotFiniteAreNeverKept_data().
    for (const char *text : {"0", "7", "0012", "123456789", "1234567890", "99999999999", "123456789012345",
                             "1234567890123456", "9007199254740993", "-7", "+7", " 7", "7 ", "2.5", "1e3", "",
                             "x", "7x", "-64", "7714285.714285715", "2.7e+07", "2.7e-07", "1E3", "-0", "1.", ".5",
                             "-", "1e", "1e+", "--1", "1e-400", "4.9e-324", "1.7976931348623157e308",
                             "0.1000000000000000055511151231257827", "123456789012345678901234567890123.5"})
        QTest::newRow(text[0] ? text : "empty") << QString::fromLatin1(text);
}

void TestMeasurement::numbersReadAsQtReadsThem()
{
    QFETCH(QString, text);
    Measurement read;
    // A single arg() fills all five places, so the same text is read as an int, as doubles and as
    // a time.
    parseFrom(read, element(QStringLiteral("<measurement cycle='%1' value='%1' location_x='%1' location_y='%1' "
                                           "datetime='%1'/>").arg(text)),
              "1.2");
    // Bit for bit: QCOMPARE takes doubles that differ in the last digits as equal.
    const auto bits = [](double number) {
        // Copying the bytes also tells -0 from 0, which compare as equal as doubles.
        quint64 word;
        std::memcpy(&word, &number, sizeof word);
        return word;
    };
    // Follows toInt(), so "2.5" and "99999999999" are expected as 0, and so is the empty text,
    // although a record without a cycle attribute has -1.
    QCOMPARE(read.cycle(), text.toInt());
    QCOMPARE(bits(read.value()), bits(text.toDouble()));
    QCOMPARE(bits(read.location().x()), bits(text.toDouble()));
    QCOMPARE(bits(read.location().y()), bits(text.toDouble()));
    // The attribute counts seconds. The largest text that toLongLong() accepts here,
    // 9007199254740993, still fits in 64 bits after multiplying by 1000.
    QCOMPARE(read.dateTime().toMSecsSinceEpoch(), text.toLongLong() * 1000);
}

// Every record of a list, read one after the other as the assessment reads them.
void TestMeasurement::numbersThatAreNotFiniteAreNeverKept_data()
{
    QTest::addColumn<QString>("text");
    // The last two are ordinary digits whose size overflows a double, so they end up as infinity
    // without being spelled so.
    for (const char *text : {"inf", "-inf", "nan", "1e400", "-1e400"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// A value that is no finite number reads as missing and is written as missing; a
// location that is none refuses the file.
void TestMeasurement::numbersThatAreNotFiniteAreNeverKept()
{
    QFETCH(QString, text);
    Measurement read;
    parseFrom(read, element(QStringLiteral("<measurement value='%1' location_x='1' location_y='2'/>").arg(text)),
              "1.2");
    // A bad value does not spoil the rest of the element: the location beside it is still read.
    QVERIFY(read.isMissing());
    QCOMPARE(read.value(), 0.0);
    QCOMPARE(read.location().point(), QPointF(1, 2));

    Measurement measured;
    // The same rule on the way out: a quantity set in code, without any parsing, is written as
    // missing with the value 0.
    measured.setQuantity(Quantity(text.toDouble(), Quantity::Percent));
    const QDomElement item = saved(measured);
    QCOMPARE(item.attribute(QStringLiteral("isMissing")), QStringLiteral("1"));
    QCOMPARE(item.attribute(QStringLiteral("value")), QStringLiteral("0"));

    // Parses from a stream reader, because the refusal is raised as that reader's error. The auto
    // parameter lets it serve both Measurement and Location.
    const auto refusal = [](const QString &xml, auto &record) {
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        record.parse(reader, QStringLiteral("1.2"));
        return reader.errorString();
    };
    Measurement placed;
    // Only the beginning is compared, up to the x that was read; how the bad y is spelled in the
    // message is left open.
    QVERIFY2(refusal(QStringLiteral("<measurement value='1' location_x='3' location_y='%1'/>").arg(text), placed)
                 .startsWith(QLatin1String("measurement location (3, ")),
             qPrintable(text));
    Location location;
    QCOMPARE(refusal(QStringLiteral("<location x='%1' y='2'/>").arg(text), location),
             QStringLiteral("location x \"%1\" is not a number from -2000000 to 2000000").arg(text));
    QVERIFY(location.isNull());
}

// The first call enters the list; the loop then stops at each child and ends at the list's closing
// tag. This works only if parse() consumes its element up to the end tag. Otherwise the next step
// would land on a nested tags element and take it for a record.
static QList<QSharedPointer<Measurement>> readList(const QString &xml)
{
    QList<QSharedPointer<Measurement>> records;
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        records.append(QSharedPointer<Measurement>::create());
        records.last()->parse(reader, QStringLiteral("1.2"));
    }
    return records;
}

// The reader's own records are fresh records parsed; the clock gives the time, to the
// second, only when the element gives none.
void TestMeasurement::readMakesTheFreshRecordParsed()
{
    const QStringList elements{
        "<measurement/>",
        "<measurement isMissing='1' units='RSSI' cycle='4' datetime='1700000000' metric='Signal Strength' "
        "client='Phone' secondaryClient='Server' bssid='00:11:22:33:44:55' usedBssid='00:11:22:33:44:56' "
        "location_x='2.5' location_y='-1'/>",
        "<measurement isNull='1' metric='Ecosystem Upstream Rx Rate'/>",
        "<measurement value='-64' units='RSSI'><tags><tag name='grouping' value='PDA_1'/></tags></measurement>"};
    for (const QString &xml : elements) {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        // The caller owns the record that read() returns; the scoped pointer deletes it at the end
        // of each round.
        const QScopedPointer<Measurement> read(Measurement::read(reader, QStringLiteral("1.2")));
        // The reader must be left on an end tag, as a loop over sibling elements needs.
        QVERIFY(reader.isEndElement());
        Measurement parsed;
        parseFrom(parsed, element(xml), "1.2");

        QCOMPARE(read->quantity(), parsed.quantity());
        QCOMPARE(read->cycle(), parsed.cycle());
        QCOMPARE(read->location().point(), parsed.location().point());
        QCOMPARE(read->metric(), parsed.metric());
        QCOMPARE(read->primaryClient(), parsed.primaryClient());
        QCOMPARE(read->secondaryClient(), parsed.secondaryClient());
        QCOMPARE(read->bssid(), parsed.bssid());
        QCOMPARE(read->usedBssid(), parsed.usedBssid());
        QCOMPARE(read->tags(), parsed.tags());
        const qint64 msecs = read->dateTime().toMSecsSinceEpoch();
        // Without a datetime the two records took their times from the clock at different moments,
        // so they are not compared with each other. The time is instead held between the seconds
        // before and after the read.
        if (xml.contains("datetime")) {
            QCOMPARE(msecs, parsed.dateTime().toMSecsSinceEpoch());
        } else {
            QCOMPARE(msecs % 1000, 0);
            QVERIFY(msecs / 1000 >= before && msecs / 1000 <= QDateTime::currentSecsSinceEpoch());
        }
    }
}

// Records share the texts they repeat; a site with more access points, clients and
// metrics than are kept at a time still reads every record as written.
void TestMeasurement::manyDistinctTextsReadBack()
{
    // Spreads the number over the last two pairs in hexadecimal: 999 is 3 times 256 plus 231 and
    // gives 00:11:22:33:03:e7.
    const auto bssid = [](int i) {
        return QStringLiteral("00:11:22:33:%1:%2")
            .arg(i / 256, 2, 16, QLatin1Char('0'))
            .arg(i % 256, 2, 16, QLatin1Char('0'));
    };
    QString xml = QStringLiteral("<measurements>");
    // The periods differ: 300 metrics, 7 clients and 1000 addresses. Each text comes back after
    // many others have been read, so one wrongly matched to an earlier text would show. Since 7
    // and 1000 share no factor, the used addresses run through the same 1000 in another order;
    // record 150 has number 150 and uses number 50.
    for (int i = 0; i < 3000; ++i) {
        xml += QStringLiteral("<measurement cycle='%1' metric='metric %2' client='client %3' bssid='%4' "
                              "usedBssid='%5'/>")
                   .arg(i)
                   .arg(i % 300)
                   .arg(i % 7)
                   .arg(bssid(i % 1000))
                   .arg(bssid((i * 7) % 1000));
    }
    xml += QStringLiteral("</measurements>");

    const QList<QSharedPointer<Measurement>> records = readList(xml);
    QCOMPARE(records.size(), 3000);
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(records[i]->cycle(), i);
        QCOMPARE(records[i]->metric(), QStringLiteral("metric %1").arg(i % 300));
        QCOMPARE(records[i]->primaryClient(), QStringLiteral("client %1").arg(i % 7));
        QCOMPARE(records[i]->bssid(), bssid(i % 1000));
        QCOMPARE(records[i]->usedBssid(), bssid((i * 7) % 1000));
    }
}

// Three records are read from the same text, then one is changed and one loses its tag. If they
// shared their tags without separating on a write, the third record would change too.
void TestMeasurement::recordsReadWithTheSameTagsStayApart()
{
    const QString tagged = QStringLiteral("<measurement><tags><tag name='grouping' value='Laptop_1'/></tags>"
                                          "</measurement>");
    const QList<QSharedPointer<Measurement>> records =
        readList(QStringLiteral("<measurements>%1%1%1</measurements>").arg(tagged));
    QCOMPARE(records.size(), 3);
    records[0]->setTag(QStringLiteral("grouping"), QStringLiteral("Phone_2"));
    records[1]->setTag(QStringLiteral("grouping"), QString());
    const Tags read{{"grouping", "Laptop_1"}, {"ecosystem device", "Ecosystem device"}};
    QCOMPARE(records[0]->tags(), Tags({{"grouping", "Phone_2"}, {"ecosystem device", "Ecosystem device"}}));
    QCOMPARE(records[1]->tags(), Tags({{"ecosystem device", "Ecosystem device"}}));
    QCOMPARE(records[2]->tags(), read);
    // A record read afterwards still gets the tags as written.
    QCOMPARE(readList(QStringLiteral("<measurements>%1</measurements>").arg(tagged)).first()->tags(), read);
}

// Runs with a QCoreApplication and no display, as the records need none.
QTEST_GUILESS_MAIN(TestMeasurement)
#include "tst_measurement.moc"
